#include "qt/fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <cmath>

#include "runtime/design.h"

namespace vl::qt {

namespace {
const QString kJapaneseGothic = QStringLiteral("IPAPGothic");
constexpr int kMinStretch = 70;  // narrower than this reads badly; the rest is clipped as designed

struct Face {
    std::string design;
    QStringList installed;
    double scale = 1.0;  // the substitute's size relative to the design's
};

const std::vector<Face>& faces() {
    // Metric-compatible faces first; OCR-A has the machine-read look of the
    // title face, Comic Neue the hand-drawn one of the informal face.
    static const std::vector<Face> table = {
        {fonts::courier, {"Liberation Mono", "DejaVu Sans Mono"}},
        {fonts::lucida, {"DejaVu Sans Mono", "Liberation Mono"}},
        {fonts::verdana, {"DejaVu Sans", "Liberation Sans"}},
        // OCR-A's capitals fill most of its em, far more than the title face's:
        // at 80% its capitals stand as tall as the design's and fit its labels.
        {fonts::westminster, {"OCRA", "OCRABold", "DejaVu Sans Mono"}, 0.8},
        {fonts::tempus, {"Comic Neue", "DejaVu Sans"}},
        {fonts::pGothic, {"IPAPGothic", "IPAGothic"}},
        {"ＭＳ ゴシック", {"IPAGothic", "IPAPGothic"}},
        {fonts::pMincho, {"IPAPMincho", "IPAMincho"}},
        {fonts::mincho, {"IPAMincho", "IPAPMincho"}},
    };
    return table;
}

const Face* faceOf(const std::string& designFamily) {
    for (const Face& f : faces())
        if (f.design == designFamily) return &f;
    return nullptr;
}
}  // namespace

QStringList familiesFor(const std::string& designFamily) {
    const Face* face = faceOf(designFamily);
    QStringList out = face ? face->installed : QStringList{QString::fromStdString(designFamily)};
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
    QStringList families = familiesFor(f.family);
    // OCR-A's heavy cut is a family of its own.
    if (f.family == fonts::westminster && f.weight >= 600) families.prepend("OCRABold");
    font.setFamilies(families);
    const Face* face = faceOf(f.family);
    const double scale = face ? face->scale : 1.0;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(f.size * 96.0 / 72.0 * scale))));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight, 1, 1000)));
    font.setUnderline(f.underline);
    font.setStyleStrategy(QFont::PreferAntialias);
    cache.insert(key, font);
    return font;
}

QFont fittedFont(const QFont& font, const QString& text, const QSizeF& box, int flags) {
    if (text.isEmpty() || box.width() <= 0) return font;
    static QHash<QString, int> stretches;
    const QString key = font.key() + '|' + text + '|' + QString::number(box.width()) + 'x' +
                        QString::number(box.height()) + '|' + QString::number(flags);
    auto it = stretches.find(key);
    if (it == stretches.end()) {
        int chosen = 100;
        for (int stretch = 100; stretch >= kMinStretch; stretch -= 2) {
            QFont f = font;
            f.setStretch(stretch);
            const QFontMetricsF m(f);
            // As many lines as the box shows, at least one; each no wider than the box.
            const double lines = std::max(1.0, std::floor(box.height() / m.lineSpacing() + 0.05));
            const QRectF need = m.boundingRect(QRectF(0, 0, box.width(), 1e6), flags, text);
            chosen = stretch;
            if (need.width() <= box.width() + 0.5 && need.height() <= lines * m.lineSpacing() + 0.5) break;
        }
        if (stretches.size() > 4096) stretches.clear();  // captions that count keep making new keys
        it = stretches.insert(key, chosen);
    }
    if (*it == 100) return font;
    QFont f = font;
    f.setStretch(*it);
    return f;
}

QFont defaultUiFont() {
    Font f;  // the designs' default: ＭＳ Ｐゴシック 9
    f.weight = 400;
    return fontFor(f);
}

}  // namespace vl::qt
