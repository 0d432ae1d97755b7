#include "qt/fonts.h"

#include <QHash>
#include <cmath>

#include "runtime/design.h"

namespace vl::qt {

namespace {
const QString kJapaneseGothic = QStringLiteral("IPAPGothic");

struct Face {
    const std::string* design;
    QStringList installed;
};

const std::vector<Face>& faces() {
    // Metric-compatible faces first; OCR-A has the machine-read look of the
    // title face, Comic Neue the hand-drawn one of the informal face.
    static const std::vector<Face> table = {
        {&fonts::courier, {"Liberation Mono", "DejaVu Sans Mono"}},
        {&fonts::lucida, {"DejaVu Sans Mono", "Liberation Mono"}},
        {&fonts::verdana, {"DejaVu Sans", "Liberation Sans"}},
        {&fonts::westminster, {"OCRA", "DejaVu Sans Mono"}},
        {&fonts::tempus, {"Comic Neue", "DejaVu Sans"}},
        {&fonts::pGothic, {"IPAPGothic", "IPAGothic"}},
        {&fonts::pMincho, {"IPAPMincho", "IPAMincho"}},
        {&fonts::mincho, {"IPAMincho", "IPAPMincho"}},
    };
    return table;
}
}  // namespace

QStringList familiesFor(const std::string& designFamily) {
    static const std::string gothic = "ＭＳ ゴシック";
    QStringList out;
    if (designFamily == gothic) out = {"IPAGothic", "IPAPGothic"};
    for (const Face& f : faces())
        if (*f.design == designFamily) out = f.installed;
    if (out.isEmpty()) out = {QString::fromStdString(designFamily)};
    if (!out.contains(kJapaneseGothic)) out << kJapaneseGothic;
    return out;
}

QFont fontFor(const Font& f) {
    static QHash<QString, QFont> cache;
    const QString key = QString::fromStdString(f.family) + '/' + QString::number(f.size) + '/' +
                        QString::number(f.weight) + (f.underline ? "u" : "");
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    QFont font;
    font.setFamilies(familiesFor(f.family));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(f.size * 96.0 / 72.0))));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight, 1, 1000)));
    font.setUnderline(f.underline);
    font.setStyleStrategy(QFont::PreferAntialias);
    cache.insert(key, font);
    return font;
}

QFont defaultUiFont() {
    Font f;  // the designs' default: ＭＳ Ｐゴシック 9
    f.weight = 400;
    return fontFor(f);
}

}  // namespace vl::qt
