// Renders every caption each label of each screen can show on the real host and
// reads the ink back: glyphs OUTDIR. One line per fault, then a summary line
//   captions N checked N cut N frame N spill N left N
// cut:   ink on the label's last row, or on a side column the alignment keeps
//        text away from (the right for left-aligned text, the left for
//        right-aligned, either for centred), where the designed face leaves room
//        with a pixel to spare;
// frame: ink in the pixel next to a framed label's frame;
// spill: ink outside the label: any for a caption longer than one letter, and a
//        widened letter's only where it lands on a neighbouring control;
// left:  after a caption changes, the window on the X server differs from a
//        fresh paint (pieces of the old caption left behind).
// Needs an X display: the leftover check reads the window back from the server.
#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "modes/letters.h"
#include "qt/fonts.h"
#include "qt/screen_window.h"
#include "real_game.h"
#include "runtime/texts.h"

namespace {

using vl::Control;
using vl::Kind;

int faults = 0;
int checked = 0;
int captions = 0;
int counts[4] = {};  // cut, frame, spill, left

void fault(int kind, const std::string& screen, const Control& c, const QString& text, const QString& what) {
    static const char* names[] = {"cut", "frame", "spill", "left"};
    ++counts[kind];
    ++faults;
    std::printf("%s %s %s \"%s\" %s\n", names[kind], screen.c_str(), c.name().c_str(), text.toUtf8().constData(),
                what.toUtf8().constData());
}

// Texts the handlers write, in the session's language as the screens write them.
QString tr(const char* design) { return QString::fromStdString(vl::text(design)); }
QString count(const char* strokes) { return QString::fromStdString(" " + vl::text("\"%1\"回", strokes) + " "); }

QStringList captionsOf(const vl::Screen& s, const Control& c) {
    const std::string n = c.name();
    const QString design = QString::fromStdString(c.caption());
    auto letters = [](std::string_view table) {
        QStringList out;
        for (char ch : table) out << QString(QChar(ch));
        return out;
    };
    if (n == "typ1") return letters(vl::letters::topRow);
    if (n == "typ2") return letters(vl::letters::homeRow);
    if (n == "typ3") return letters(vl::letters::bottomRow);
    if (n == "typ") return letters(vl::letters::alphabet);
    if (s.name() == "info" && n == "Label10")
        return {QStringLiteral("VORLANE 2 ホームページ"), QStringLiteral("VORLANE 2 home page"), tr("サーバーにアクセスしています。"),
                tr("ページを表示できませんでした。"), tr("管理者の権限で動いているため、ここではページを表示できません。"),
                QStringLiteral("A page whose title runs far longer than the status line has room for, on and on"),
                QStringLiteral("https://www.example.com/a/very/long/address/of/a/page/without/a/title.html"),
                QStringLiteral("OK")};
    // Captions the handlers write: ranks, the stroke count in its quotes, the time
    // of day, the battle levels.
    if (s.name() == "zevoruvi" && n == "Label9")
        return {QStringLiteral("POOR"), QStringLiteral("GOOD"), QStringLiteral("GREAT"), QStringLiteral("WONDERFUL")};
    if (s.name() == "zevoruvi" && n == "Label8")
        return {count("0"), count("149"), count("888")};
    if (s.name() == "zevoruvi" && n == "Label4") return {QStringLiteral("00:00:00"), QStringLiteral("23:58:08")};
    if (s.name() == "rpgtyp" && n == "Label4")
        return {QStringLiteral("LEVEL1"), QStringLiteral("LEVEL2"), QStringLiteral("LEVEL3"), QStringLiteral("LEVEL4"),
                QStringLiteral("BOSS?")};
    bool number = false;
    design.toLongLong(&number);
    if (number) {
        // Numbers at their widest: the counters grow by digits, and misses go below zero.
        QStringList out{design, QStringLiteral("-1")};
        for (QString d = "88"; d.size() <= 7; d += '8') out << d;
        return out;
    }
    return design.isEmpty() ? QStringList{} : QStringList{design};
}

// Pixels where two pictures differ clearly: the caption's ink.
QImage inkOf(const QImage& with, const QImage& without) {
    QImage ink(with.size(), QImage::Format_Mono);
    ink.fill(0);
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            if (d > 60) ink.setPixel(x, y, 1);
        }
    return ink;
}

QImage picture(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The designed face leaves the caption room: its line box for every line, and the
// width of each line in the designed face (the substitute's where it is unknown).
bool designRoom(const Control& c, const QString& text, const QRectF& box) {
    const vl::Font& f = c.font();
    const double size = f.size * 96.0 / 72.0;
    QFont sub = vl::qt::fontFor(f);
    sub.setStretch(100);
    const QFontMetricsF m(sub);
    const vl::qt::FaceMetrics* d = vl::qt::designMetrics(f.family);
    auto width = [&](const QString& s) {
        return d && d->avgWidth > 0 && QFontInfo(sub).fixedPitch() ? s.size() * size * d->avgWidth
                                                                   : m.horizontalAdvance(s);
    };
    const QRectF wrapped = m.boundingRect(QRectF(0, 0, box.width(), 1e6), Qt::TextWordWrap, text);
    const int lines = std::max(1, static_cast<int>(std::lround(wrapped.height() / m.lineSpacing())));
    // Its line box fits, or for one line the ink of its glyphs (the substitute's,
    // capitals as tall as the design's) fits.
    const vl::qt::Placement pl = vl::qt::placementFor(f);
    const QRectF glyphs = QFontMetricsF(pl.font).tightBoundingRect(text);
    // A pixel to spare: a glyph that ends exactly on the label's edge touches it uncut.
    const double h = box.height() - 1, w = box.width() - 1;
    if (lines * pl.lineSpacing > h && (lines > 1 || glyphs.height() > h)) return false;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
        if (width(word) > w) return false;
    return lines > 1 || width(text) <= w;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 2) {
        std::fprintf(stderr, "usage: glyphs OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    RealGame game;
    vl::QtHost& host = game.host;
    vl::Desktop& desk = game.desk;
    game.loadBackground();

    std::vector<std::string> names;
    for (const auto& s : desk.screens()) names.push_back(s->name());
    for (const std::string& name : names) {
        host.dispatch([&] { desk.open(name); });
        vl::Screen& s = desk.screen(name);
        host.dispatch([&] {
            for (Control& c : s.controls())
                if (c.kind() == Kind::Timer) c.setEnabled(false);
            if (name == "info") s.setHeight(7890);
            if (name == "ending") s.setHeight(8700);
        });
        QWidget* w = host.windowOf(s);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        for (Control& c : s.controls()) {
            if (c.kind() != Kind::Label) continue;
            const QStringList texts = captionsOf(s, c);
            if (texts.isEmpty()) continue;
            const int id = c.id();
            host.dispatch([&] {
                Control& l = s.control(id);
                l.setVisible(true);
                if (l.parentId() >= 0) s.control(l.parentId()).setVisible(true);
                l.setCaption("");
            });
            const QImage bare = picture(w);
            const QRect box = vl::qt::toPixels(c.bounds()).toRect();
            // Other controls beside the label, for a widened letter.
            std::vector<QRect> others;
            for (const Control& o : s.controls())
                if (o.id() != id && o.kind() != Kind::Timer && o.parentId() == c.parentId()) {
                    const QRect b = vl::qt::toPixels(o.bounds()).toRect();
                    if (!b.intersects(box)) others.push_back(b);
                }
            for (const QString& t : texts) {
                ++captions;
                host.dispatch([&] { s.control(id).setCaption(t.toStdString()); });
                const QImage ink = inkOf(picture(w), bare);
                const QRect inside = c.border() ? box.adjusted(1, 1, -1, -1) : box;
                bool left = false, right = false, bottom = false, outside = false, onNeighbour = false, frame = false;
                for (int y = 0; y < ink.height(); ++y)
                    for (int x = 0; x < ink.width(); ++x) {
                        if (!(ink.pixelIndex(x, y))) continue;
                        const QPoint pt(x, y);
                        if (!box.contains(pt)) {
                            outside = true;
                            for (const QRect& o : others) onNeighbour |= o.contains(pt);
                            continue;
                        }
                        left |= x == inside.left(), right |= x == inside.right();
                        bottom |= y == inside.bottom();
                        if (c.border())
                            frame |= x <= box.left() + 1 || x >= box.right() - 1 || y <= box.top() + 1 ||
                                     y >= box.bottom() - 1;
                    }
                if (designRoom(c, t, QRectF(inside))) {
                    ++checked;
                    QStringList sides;
                    if (left && c.align() != vl::Align::Left) sides << "left";
                    if (right && c.align() != vl::Align::Right) sides << "right";
                    if (bottom) sides << "bottom";
                    if (!sides.isEmpty() && !outside) fault(0, name, c, t, sides.join(','));
                }
                if (frame) fault(1, name, c, t, "touches the frame");
                if (outside && (t.size() > 1 || onNeighbour))
                    fault(2, name, c, t, onNeighbour ? "onto a neighbour" : "outside the label");
            }
            // Longest caption first, then each shorter one: what the X server shows must be a fresh paint.
            if (texts.size() > 1) {
                QStringList order = texts;
                std::sort(order.begin(), order.end(),
                          [](const QString& a, const QString& b) { return a.size() > b.size(); });
                for (const QString& t : order) {
                    host.dispatch([&] { s.control(id).setCaption(t.toStdString()); });
                    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
                    // Only the part of the window on the screen can be read back.
                    const QRect onScreen = QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) & w->screen()->geometry();
                    const QRect part = onScreen.translated(-w->mapToGlobal(QPoint(0, 0)));
                    QImage shown =
                        w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32).copy(part);
                    const QImage fresh = picture(w).copy(part);
                    if (shown.size() != fresh.size()) {
                        fault(3, name, c, t, "the window could not be read back");
                        continue;
                    }
                    const QImage diff = inkOf(shown, fresh);
                    int n = 0;
                    for (int y = 0; y < diff.height(); ++y)
                        for (int x = 0; x < diff.width(); ++x) n += diff.pixelIndex(x, y);
                    if (n > 0) fault(3, name, c, t, QString("%1 pixels").arg(n));
                    // What the server showed after the last, shortest caption.
                    shown.save(out + "/shown-" + QString::fromStdString(name + "-" + c.name()) + ".png");
                }
            }
            host.dispatch([&] {
                Control& l = s.control(id);
                l.setCaption(texts.front().toStdString());
            });
        }
        picture(w).save(out + "/" + QString::fromStdString(name) + ".png");
        while (!desk.openScreens().empty()) host.dispatch([&] { desk.close(*desk.openScreens().back()); });
        QCoreApplication::processEvents();
    }
    std::printf("captions %d checked %d cut %d frame %d spill %d left %d\n", captions, checked, counts[0], counts[1],
                counts[2], counts[3]);
    return 0;
}
