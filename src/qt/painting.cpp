#include "qt/painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <map>
#include <vector>

#include "qt/chart_painting.h"
#include "qt/fonts.h"
#include "qt/qt_host.h"
#include "qt/screen_window.h"

namespace vl::qt {

namespace {

constexpr double kTw = kTwipsPerPixel;
const QColor kShadow(0x80, 0x80, 0x80);
const QColor kHighlight(0xFF, 0xFF, 0xFF);

QColor toColor(Color c) { return QColor::fromRgb(static_cast<QRgb>(c & 0xFFFFFF)); }

int px(int twips) { return static_cast<int>(std::lround(twips / kTw)); }

// The thin sunken edge of framed labels and picture boxes: shadow above and
// left, light below and right, one pixel each.
void sunkenFrame(QPainter& p, const QRect& r) {
    if (r.width() < 2 || r.height() < 2) return;
    p.setPen(kShadow);
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    p.setPen(kHighlight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// One paint of one screen, back to front as its design lists the controls.
class ScreenPainter {
public:
    ScreenPainter(QPainter& p, QtHost& host, const Screen& screen) : p(p), host_(host), screen_(screen) {}
    void all();

private:
    void label(const Control& c);
    void image(const Control& c);
    void line(const Control& c);
    void pictureBox(const Control& box);

    QPainter& p;
    QtHost& host_;
    const Screen& screen_;
};

void ScreenPainter::all() {
    p.fillRect(QRect(0, 0, px(screen_.width()), px(screen_.height())), toColor(screen_.backColor()));
    if (const QImage* bg = host_.picture(screen_.picture())) p.drawImage(QPoint(0, 0), *bg);
    if (!screen_.isOpen()) return;
    const auto& cs = screen_.controls();
    for (const Control& c : cs) {
        if (c.parentId() >= 0 || !c.visible()) continue;
        switch (c.kind()) {
        case Kind::Label: label(c); break;
        case Kind::Image: image(c); break;
        case Kind::Line: line(c); break;
        case Kind::Chart:
            paintChart(p, c, toPixels(c.bounds()));
            if (c.border()) sunkenFrame(p, toPixels(c.bounds()).toRect());
            break;
        default: break;
        }
    }
    // Picture boxes cover every label, image and line they overlap.
    for (const Control& c : cs)
        if (c.kind() == Kind::PictureBox && c.visible()) pictureBox(c);
}

int captionFlags(const Control& c) {
    const int h = c.align() == Align::Center ? Qt::AlignHCenter : c.align() == Align::Right ? Qt::AlignRight : Qt::AlignLeft;
    return Qt::AlignTop | Qt::TextWordWrap | h;
}

constexpr double kFrameWidth = 1;

// What a caption inked at the last paint, by screen and control.
std::map<const Screen*, std::vector<QRect>>& inks() {
    static std::map<const Screen*, std::vector<QRect>> m;
    return m;
}

void rememberInk(const Screen& s, const Control& c, const QRect& r) {
    auto& v = inks()[&s];
    if (v.size() != s.controls().size()) v.assign(s.controls().size(), QRect());
    v[static_cast<std::size_t>(c.id())] = r;
}

// Lines of text at the placement's baselines, wrapped at the rectangle's width.
void drawCaption(QPainter& p, const QRectF& r, int flags, const QString& text, const Placement& pl) {
    QString t = text;
    t.replace('\n', QChar::LineSeparator);
    QTextLayout layout(t, pl.font, p.device());
    QTextOption opt;
    opt.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(opt);
    const double ascent = QFontMetricsF(pl.font, p.device()).ascent();
    double y = pl.baseline - ascent;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(r.width());
        const double slack = r.width() - line.naturalTextWidth();
        const double x = (flags & Qt::AlignHCenter) ? slack / 2 : (flags & Qt::AlignRight) ? slack : 0;
        line.setPosition(QPointF(x, y));
        y += pl.lineSpacing;
    }
    layout.endLayout();
    layout.draw(&p, r.topLeft());
}

}  // namespace

// The substitute faces may run wider than the designed ones. A single letter on
// a transparent label (a logo letter) may widen the label around it rather than
// lose a stroke, up to the nearest control beside it; anything else is
// condensed to fit the label as it did in the design.
CaptionLayout captionLayout(const Screen& screen, const Control& c) {
    CaptionLayout out;
    out.rect = toPixels(c.bounds());
    out.flags = captionFlags(c);
    out.place = placementFor(c.font());
    if (c.border()) {
        // Clear of the frame: its width and a pixel of air.
        const double in = kFrameWidth + 1;
        out.rect.adjust(in, in, -in, -in);
    }
    const QString text = QString::fromStdString(c.caption());
    if (text.isEmpty()) return out;
    QRectF& r = out.rect;
    const double natural = QFontMetricsF(out.place.font).horizontalAdvance(text);
    if (text.size() == 1 && c.transparent() && natural > r.width()) {
        // Room up to the nearest control on either side in the same rows.
        const QRectF own = toPixels(c.bounds());
        double leftRoom = own.left() - (natural - r.width()), rightRoom = own.right() + (natural - r.width());
        for (const Control& o : screen.controls()) {
            if (o.id() == c.id() || o.parentId() != c.parentId() || o.kind() == Kind::Timer) continue;
            const QRectF b = toPixels(o.bounds());
            if (b.intersects(own) || b.bottom() <= own.top() || b.top() >= own.bottom()) continue;
            if (b.right() <= own.left()) leftRoom = std::max(leftRoom, b.right());
            if (b.left() >= own.right()) rightRoom = std::min(rightRoom, b.left());
        }
        const double extra = natural - r.width();
        if (c.align() == Align::Center) {
            r.setLeft(own.left() - std::min(extra / 2, own.left() - leftRoom));
            r.setRight(own.right() + std::min(extra / 2, rightRoom - own.right()));
        } else if (c.align() == Align::Right) {
            r.setLeft(std::max(own.left() - extra, leftRoom));
        } else {
            r.setRight(std::min(own.right() + extra, rightRoom));
        }
    }
    out.place.font = fittedFont(out.place.font, text, r.size(), out.flags, out.place.lineSpacing);
    // A glyph reaching deeper than the designed face's (a long tail on Q) rises
    // just enough to show whole, as long as its top stays inside the label.
    const QFontMetricsF fm(out.place.font);
    if (r.height() < 2 * out.place.lineSpacing && out.place.baseline + fm.descent() > r.height() - 1) {
        const QRectF ink = fm.tightBoundingRect(text);
        const double below = out.place.baseline + ink.bottom() - (r.height() - 1);
        const double above = out.place.baseline + ink.top();
        if (below > 0 && above > 0) out.place.baseline -= std::min(below, above);
    }
    return out;
}

QRect captionArea(const Screen& screen, const Control& c) {
    return captionLayout(screen, c).rect.toAlignedRect();
}

QRect lastInk(const Screen& screen, int controlId) {
    auto it = inks().find(&screen);
    if (it == inks().end() || controlId < 0 || controlId >= static_cast<int>(it->second.size())) return {};
    return it->second[static_cast<std::size_t>(controlId)];
}

void ScreenPainter::label(const Control& c) {
    const QRectF box = toPixels(c.bounds());
    p.save();
    if (!c.transparent()) p.fillRect(box, toColor(c.backColor()));
    if (!c.caption().empty()) {
        const CaptionLayout cl = captionLayout(screen_, c);
        const QString text = QString::fromStdString(c.caption());
        p.setClipRect(cl.rect, Qt::IntersectClip);
        rememberInk(screen_, c, cl.rect.toAlignedRect());
        if (c.enabled()) {
            p.setPen(toColor(c.foreColor()));
            drawCaption(p, cl.rect, cl.flags, text, cl.place);
        } else {
            // Greyed the way the window system greys a disabled caption: embossed.
            p.setPen(kHighlight);
            drawCaption(p, cl.rect.translated(1, 1), cl.flags, text, cl.place);
            p.setPen(kShadow);
            drawCaption(p, cl.rect, cl.flags, text, cl.place);
        }
    } else {
        rememberInk(screen_, c, QRect());
    }
    p.restore();
    if (c.border()) sunkenFrame(p, box.toRect());
}

void ScreenPainter::image(const Control& c) {
    const QImage* img = host_.picture(c.picture());
    if (!img) return;
    const QRectF r = toPixels(c.bounds());
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.drawImage(r.topLeft(), *img);  // its own pixel size, never stretched
    p.restore();
}

void ScreenPainter::line(const Control& c) {
    QPen pen(toColor(c.foreColor()));
    pen.setWidth(std::max(1, c.lineWidth()));
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    int dx = 0, dy = 0;
    if (c.parentId() >= 0) {
        const Control& box = screen_.control(c.parentId());
        dx = box.left(), dy = box.top();
    }
    p.drawLine(QPointF((c.x1() + dx) / kTw, (c.y1() + dy) / kTw), QPointF((c.x2() + dx) / kTw, (c.y2() + dy) / kTw));
}

void ScreenPainter::pictureBox(const Control& box) {
    const QRectF r = toPixels(box.bounds());
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.fillRect(r, toColor(box.backColor()));
    for (const Control& c : screen_.controls()) {
        if (c.parentId() != box.id() || !c.visible()) continue;
        switch (c.kind()) {
        case Kind::Label: label(c); break;
        case Kind::Image: image(c); break;
        case Kind::Line: line(c); break;
        default: break;
        }
    }
    p.restore();
    sunkenFrame(p, r.toRect());
}

// The keyboard mark: a thin dotted rectangle just outside the marked control, as
// classic desktops mark focus; black and white dots, so it shows on any picture.
void paintMark(QPainter& p, const Screen& s) {
    if (!s.isOpen() || s.mark() < 0) return;
    const Control& c = s.control(s.mark());
    if (!c.shown()) return;
    const QRect r = toPixels(c.bounds()).toAlignedRect().adjusted(-2, -2, 1, 1);
    QPen pen(Qt::black, 1);
    pen.setDashPattern({1, 1});
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen);
    p.drawRect(r);
    pen.setColor(Qt::white);
    pen.setDashOffset(1);
    p.setPen(pen);
    p.drawRect(r);
    p.restore();
}

void paintScreen(QPainter& p, QtHost& host, const Screen& screen) {
    ScreenPainter(p, host, screen).all();
    paintMark(p, screen);
}

}  // namespace vl::qt
