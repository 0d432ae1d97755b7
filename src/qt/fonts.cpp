#include "qt/fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <utility>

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

// Published metrics of the designed faces, units of 2048 to the em:
// - Courier New: ascent 1705, descent 615, cap height 1170, xAvgCharWidth 1228
//   (seek-oss/capsize, packages/metrics, system font metrics).
// - Verdana: ascent 2059, descent 430, cap height 1489 (same source; no average width).
// - Lucida Console: ascent 1616, descent 432, a line of exactly one em (its OS/2
//   usWinAscent/usWinDescent: the 48-point lane letters' baseline 50.5 px down).
//   Its table has no cap height; the Lucida family's capitals, 1480, are as
//   published for Lucida Grande (capsize, same package).
// Westminster, Tempus Sans ITC and the Japanese faces: no figures found; their
// substitutes keep their own metrics.
const std::vector<std::pair<std::string, FaceMetrics>>& designTable() {
    constexpr double em = 2048;
    static const std::vector<std::pair<std::string, FaceMetrics>> table = {
        {fonts::courier, {1705 / em, 615 / em, 1170 / em, 1228 / em}},
        {fonts::verdana, {2059 / em, 430 / em, 1489 / em, 0}},
        {fonts::lucida, {1616 / em, 432 / em, 1480 / em, 0}},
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

const FaceMetrics* designMetrics(const std::string& designFamily) {
    for (const auto& [name, m] : designTable())
        if (name == designFamily) return &m;
    return nullptr;
}

Placement placementFor(const Font& f) {
    static QHash<QString, Placement> cache;
    const QString key = QString::fromStdString(f.family) + '/' + QString::number(f.size) + '/' +
                        QString::number(f.weight) + (f.underline ? "u" : "");
    if (auto it = cache.find(key); it != cache.end()) return *it;
    Placement pl;
    pl.font = fontFor(f);
    const double size = f.size * 96.0 / 72.0;  // the em in pixels
    const FaceMetrics* d = designMetrics(f.family);
    QFontMetricsF m(pl.font);
    if (d && d->capHeight > 0 && m.capHeight() > 0) {
        // Capitals as tall as the design's: scale the substitute's size.
        const double k = size * d->capHeight / m.capHeight();
        pl.font.setPixelSize(std::max(1, static_cast<int>(std::lround(pl.font.pixelSize() * k))));
        m = QFontMetricsF(pl.font);
    }
    if (d && d->avgWidth > 0 && m.averageCharWidth() > 0) {
        // As wide on average, within what still reads as the same face.
        const double stretch = 100.0 * size * d->avgWidth / m.averageCharWidth();
        const int s = static_cast<int>(std::lround(std::clamp(stretch, 85.0, 115.0)));
        if (std::abs(s - 100) > 1) pl.font.setStretch(s);
    }
    pl.baseline = d ? size * d->ascent : m.ascent();
    pl.lineSpacing = d ? size * (d->ascent + d->descent) : m.lineSpacing();
    cache.insert(key, pl);
    return pl;
}

QFont fittedFont(const QFont& font, const QString& text, const QSizeF& box, int flags, double lineSpacing) {
    if (text.isEmpty() || box.width() <= 0) return font;
    static QHash<QString, int> stretches;
    const QString key = font.key() + '|' + text + '|' + QString::number(box.width()) + 'x' +
                        QString::number(box.height()) + '|' + QString::number(flags) + '|' +
                        QString::number(lineSpacing);
    auto it = stretches.find(key);
    if (it == stretches.end()) {
        int chosen = 100;
        const int base = font.stretch() > 0 ? font.stretch() : 100;
        for (int stretch = base; stretch >= std::min(base, kMinStretch); stretch -= 2) {
            QFont f = font;
            f.setStretch(stretch);
            const QFontMetricsF m(f);
            const double spacing = lineSpacing > 0 ? lineSpacing : m.lineSpacing();
            // As many lines as the box shows, at least one; each no wider than the box.
            const double lines = std::max(1.0, std::floor(box.height() / spacing + 0.05));
            const QRectF need = m.boundingRect(QRectF(0, 0, box.width(), 1e6), flags, text);
            const double needLines = std::round(need.height() / m.lineSpacing());
            chosen = stretch;
            if (need.width() <= box.width() + 0.5 && needLines <= lines) break;
        }
        if (stretches.size() > 4096) stretches.clear();  // captions that count keep making new keys
        it = stretches.insert(key, chosen);
    }
    if (*it == (font.stretch() > 0 ? font.stretch() : 100)) return font;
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
