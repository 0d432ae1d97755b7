#include "qt/drawn_page.h"

#include <cstring>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

namespace vl::qt {

namespace {
// Larger than any page the game shows at any scale: a line that claims more is garbage.
constexpr int kMaxSide = 16384;
}  // namespace

DrawnPage::DrawnPage(QWidget* parent, std::function<void(const QString&)> send)
    : QWidget(parent), send_(std::move(send)) {
    setMouseTracking(true);  // links light up under the pointer
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

qsizetype DrawnPage::frameBytes(const QList<int>& n) {
    if (n.size() != 6) return -1;
    const int width = n[0], height = n[1], x = n[2], y = n[3], w = n[4], h = n[5];
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || x < 0 || y < 0 || w <= 0 || h <= 0 ||
        x + w > width || y + h > height)
        return -1;
    return qsizetype(w) * h * 4;
}

void DrawnPage::take(const QList<int>& n, const QByteArray& bytes) {
    const QSize whole(n[0], n[1]);
    if (shown_.size() != whole) {
        shown_ = QImage(whole, QImage::Format_ARGB32_Premultiplied);
        shown_.fill(Qt::white);
    }
    // Drawn at the helper's scale, shown across the whole view: the game's scale may have
    // changed since the helper started (the window went to another output).
    const qreal r = width() > 0 ? qreal(whole.width()) / width() : devicePixelRatioF();
    shown_.setDevicePixelRatio(r);
    const int x = n[2], y = n[3], w = n[4], h = n[5];
    for (int row = 0; row < h; ++row)
        std::memcpy(shown_.scanLine(y + row) + x * 4, bytes.constData() + qsizetype(row) * w * 4, size_t(w) * 4);
    update(QRectF(x / r, y / r, w / r, h / r).toAlignedRect());
}

void DrawnPage::pointerShape(int shape) {
    // A picture the engine could not send, or a word from garbage: the arrow.
    if (shape < 0 || shape > Qt::LastCursor) shape = Qt::ArrowCursor;
    setCursor(Qt::CursorShape(shape));
}

void DrawnPage::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // White until the first picture, as a blank page is.
    p.fillRect(e->rect(), Qt::white);
    if (!shown_.isNull()) p.drawImage(QPointF(0, 0), shown_);
}

void DrawnPage::mouse(const char* kind, QMouseEvent* e) {
    const QPointF at = e->position();
    send_(QStringLiteral("mouse %1 %2 %3 %4 %5 %6")
              .arg(QLatin1String(kind)).arg(at.x()).arg(at.y())
              .arg(int(e->button())).arg(int(e->buttons())).arg(int(e->modifiers())));
}

void DrawnPage::mousePressEvent(QMouseEvent* e) { mouse("press", e); }
void DrawnPage::mouseReleaseEvent(QMouseEvent* e) { mouse("release", e); }
void DrawnPage::mouseDoubleClickEvent(QMouseEvent* e) { mouse("double", e); }
void DrawnPage::mouseMoveEvent(QMouseEvent* e) { mouse("move", e); }

// The pointer went off the page: a link under it is no longer hovered.
void DrawnPage::leaveEvent(QEvent*) { send_(QStringLiteral("leave")); }

void DrawnPage::wheelEvent(QWheelEvent* e) {
    const QPointF at = e->position();
    send_(QStringLiteral("wheel %1 %2 %3 %4 %5 %6")
              .arg(at.x()).arg(at.y()).arg(e->angleDelta().x()).arg(e->angleDelta().y())
              .arg(int(e->buttons())).arg(int(e->modifiers())));
}

void DrawnPage::key(const char* kind, QKeyEvent* e) {
    send_(QStringLiteral("key %1 %2 %3 %4")
              .arg(QLatin1String(kind)).arg(e->key()).arg(int(e->modifiers()))
              .arg(QString::fromLatin1(QUrl::toPercentEncoding(e->text()))));
}

void DrawnPage::keyPressEvent(QKeyEvent* e) { key("press", e); }
void DrawnPage::keyReleaseEvent(QKeyEvent* e) { key("release", e); }
void DrawnPage::focusInEvent(QFocusEvent*) { send_(QStringLiteral("focus in")); }
void DrawnPage::focusOutEvent(QFocusEvent*) { send_(QStringLiteral("focus out")); }

}  // namespace vl::qt
