#include "qt/painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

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

}  // namespace

// The substitute faces run wider than the designed ones: a single word on a
// transparent label (a logo letter) widens the label around it rather than lose
// part of the letter; anything else is condensed to fit the label as it did in
// the design.
QRectF captionRect(const Control& c, QFont* fontOut) {
    QRectF r = toPixels(c.bounds());
    const QString text = QString::fromStdString(c.caption());
    QFont font = fontFor(c.font());
    const bool oneWord = !text.isEmpty() && !text.contains(' ') && !text.contains('\n');
    const double natural = oneWord ? QFontMetricsF(font).horizontalAdvance(text) : 0;
    if (oneWord && c.transparent() && natural > r.width()) {
        const double extra = natural - r.width() + 1;
        if (c.align() == Align::Center) r.adjust(-extra / 2, 0, extra / 2, 0);
        else if (c.align() == Align::Right) r.adjust(-extra, 0, 0, 0);
        else r.adjust(0, 0, extra, 0);
    } else if (fontOut) {
        font = fittedFont(font, text, r.size(), captionFlags(c));
    }
    if (fontOut) *fontOut = font;
    return r;
}

void ScreenPainter::label(const Control& c) {
    const QRectF box = toPixels(c.bounds());
    p.save();
    if (!c.transparent()) p.fillRect(box, toColor(c.backColor()));
    if (!c.caption().empty()) {
        QFont font;
        const QRectF r = captionRect(c, &font);
        const int flags = captionFlags(c);
        const QString text = QString::fromStdString(c.caption());
        p.setClipRect(r, Qt::IntersectClip);
        p.setFont(font);
        if (c.enabled()) {
            p.setPen(toColor(c.foreColor()));
            p.drawText(r, flags, text);
        } else {
            // Greyed the way the window system greys a disabled caption: embossed.
            p.setPen(kHighlight);
            p.drawText(r.translated(1, 1), flags, text);
            p.setPen(kShadow);
            p.drawText(r, flags, text);
        }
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
