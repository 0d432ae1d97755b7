#include "drawn.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace {

// A picture at most this often: the player cannot tell, and the game has less to copy.
constexpr int kFrameMs = 30;

QPointF pointAt(const QList<QByteArray>& w, int i) { return {w[i].toDouble(), w[i + 1].toDouble()}; }

// The part of `now` that differs from `before`, the whole when their sizes differ.
QRect changedPart(const QImage& before, const QImage& now) {
    if (before.size() != now.size()) return now.rect();
    int top = -1, bottom = -1, left = now.width(), right = -1;
    for (int y = 0; y < now.height(); ++y) {
        const auto* a = reinterpret_cast<const quint32*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const quint32*>(now.constScanLine(y));
        if (std::equal(a, a + now.width(), b)) continue;
        if (top < 0) top = y;
        bottom = y;
        int l = 0, r = now.width() - 1;
        while (a[l] == b[l]) ++l;
        while (a[r] == b[r]) --r;
        left = std::min(left, l), right = std::max(right, r);
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

Drawn::Drawn(QWidget& view, std::function<void(const QByteArray&)> write) : view_(view), write_(std::move(write)) {
    due_.setSingleShot(true);
    due_.setInterval(kFrameMs);
    connect(&due_, &QTimer::timeout, this, [this] { draw(); });
    qApp->installEventFilter(this);
}

QWidget* Drawn::target() const { return view_.focusProxy() ? view_.focusProxy() : &view_; }

bool Drawn::handle(const QList<QByteArray>& w) {
    const QByteArray& word = w[0];
    if (word == "drawn") {
        waiting_ = false;
        if (std::exchange(wanted_, false)) soon();
    } else if (word == "mouse" && w.size() == 7) {
        static const QMap<QByteArray, QEvent::Type> kinds{{"press", QEvent::MouseButtonPress},
                                                          {"release", QEvent::MouseButtonRelease},
                                                          {"double", QEvent::MouseButtonDblClick},
                                                          {"move", QEvent::MouseMove}};
        const QEvent::Type type = kinds.value(w[1], QEvent::None);
        if (type == QEvent::None) return true;
        const QPointF on = pointAt(w, 2);
        const auto button = Qt::MouseButton(w[4].toInt());
        const auto buttons = Qt::MouseButtons(w[5].toInt());
        const auto modifiers = Qt::KeyboardModifiers(w[6].toInt());
        // A move with no button held goes in as the platform's own, through the pointer:
        // the engine's pointer shape follows only where Qt knows the pointer to be.
        if (type == QEvent::MouseMove && !buttons) {
            QCursor::setPos(view_.mapToGlobal(on.toPoint()));
            return true;
        }
        QMouseEvent whole(type, on, view_.mapToGlobal(on), button, buttons, modifiers);
        if (toPopup(whole)) return true;
        QWidget* t = target();
        if (type == QEvent::MouseButtonPress) t->setFocus(Qt::MouseFocusReason);
        const QPointF at = t->mapFrom(&view_, on);
        QMouseEvent e(type, at, t->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(t, &e);
    } else if (word == "leave" && w.size() == 1) {
        // To a point of no window: Qt tells the page the pointer left it.
        QCursor::setPos(view_.mapToGlobal(QPoint(-1, -1)));
    } else if (word == "wheel" && w.size() == 7) {
        const QPointF on = pointAt(w, 1);
        const QPoint angle(w[3].toInt(), w[4].toInt());
        const auto buttons = Qt::MouseButtons(w[5].toInt());
        const auto modifiers = Qt::KeyboardModifiers(w[6].toInt());
        QWheelEvent whole(on, view_.mapToGlobal(on), QPoint(), angle, buttons, modifiers, Qt::NoScrollPhase, false);
        if (toPopup(whole)) return true;
        QWidget* t = target();
        const QPointF at = t->mapFrom(&view_, on);
        QWheelEvent e(at, t->mapToGlobal(at), QPoint(), angle, buttons, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(t, &e);
    } else if (word == "key" && w.size() >= 4) {
        const QString text = w.size() > 4 ? QUrl::fromPercentEncoding(w[4]) : QString();
        QKeyEvent e(w[1] == "press" ? QEvent::KeyPress : QEvent::KeyRelease, w[2].toInt(),
                    Qt::KeyboardModifiers(w[3].toInt()), text);
        if (!toPopup(e)) QApplication::sendEvent(target(), &e);
    } else if (word == "focus" && w.size() == 2) {
        if (w[1] == "in") {
            view_.activateWindow();
            target()->setFocus(Qt::OtherFocusReason);
        } else {
            // The player went elsewhere in the game: an open list or menu goes, as it would
            // from a browser's window.
            while (QWidget* p = QApplication::activePopupWidget()) p->close();
            target()->clearFocus();
        }
    } else {
        return false;
    }
    return true;
}

// While a pop-up is open it takes the input, as the platform gives it to it in a window
// on a screen: through the view's window, where Qt sends it on to the pop-up and closes
// the pop-up on a press outside it.
bool Drawn::toPopup(QEvent& e) {
    if (!QApplication::activePopupWidget() || !view_.windowHandle()) return false;
    QApplication::sendEvent(view_.windowHandle(), &e);
    return true;
}

QList<QWidget*> Drawn::popups() const {
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowType() == Qt::Popup && w->isVisible()) shown.append(w);
    return shown;
}

// The screen is the page's size as the helper started; should the page have shrunk since,
// a pop-up placed for that screen could stand partly outside the picture: it is moved in.
void Drawn::keepInside(QWidget* popup) {
    const QRect page(view_.mapToGlobal(QPoint()), view_.size());
    QRect r = popup->geometry();
    if (r.right() > page.right()) r.moveRight(page.right());
    if (r.bottom() > page.bottom()) r.moveBottom(page.bottom());
    if (r.left() < page.left()) r.moveLeft(page.left());
    if (r.top() < page.top()) r.moveTop(page.top());
    if (r.topLeft() != popup->pos()) popup->move(r.topLeft());
}

void Drawn::pointerShape(int shape) {
    // A picture of its own is more than a word can carry: the arrow stands in for it.
    if (shape < 0 || shape > Qt::LastCursor) shape = Qt::ArrowCursor;
    if (std::exchange(shape_, shape) != shape) write_(QByteArray("cursor ") + QByteArray::number(shape) + '\n');
}

bool Drawn::eventFilter(QObject* watched, QEvent* e) {
    // The engine sets the pointer's shape on the view's window, not on a widget.
    if (auto* win = qobject_cast<QWindow*>(watched)) {
        if (e->type() == QEvent::CursorChange && win == view_.windowHandle()) pointerShape(win->cursor().shape());
        return false;
    }
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    const bool inPopup = w->window()->windowType() == Qt::Popup && w->window() != &view_;
    if (!inPopup && w != &view_ && !view_.isAncestorOf(w)) return false;
    switch (e->type()) {
    case QEvent::Show:
    case QEvent::Move:
        if (inPopup && w->isWindow()) keepInside(w);
        [[fallthrough]];
    case QEvent::Hide:
        if (inPopup) soon();
        break;
    case QEvent::Paint:
    case QEvent::Resize:
        if (!grabbing_) soon();
        break;
    default:
        break;
    }
    return false;
}

void Drawn::soon() {
    if (waiting_) {
        wanted_ = true;
    } else if (!due_.isActive()) {
        due_.start();
    }
}

void Drawn::draw() {
    grabbing_ = true;
    QImage now = view_.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The pop-ups over the page, where the player would see them over its window.
    const QList<QWidget*> open = popups();
    if (!open.isEmpty()) {
        QPainter p(&now);
        for (QWidget* w : open) p.drawPixmap(view_.mapFromGlobal(w->mapToGlobal(QPoint())), w->grab());
    }
    grabbing_ = false;
    const QRect part = changedPart(last_, now);
    last_ = now;
    if (part.isEmpty()) return;
    QByteArray out = QStringLiteral("frame %1 %2 %3 %4 %5 %6\n")
                         .arg(now.width()).arg(now.height()).arg(part.x()).arg(part.y()).arg(part.width())
                         .arg(part.height()).toLatin1();
    out.reserve(out.size() + part.width() * part.height() * 4);
    for (int y = part.top(); y <= part.bottom(); ++y)
        out.append(reinterpret_cast<const char*>(now.constScanLine(y)) + part.x() * 4, part.width() * 4);
    waiting_ = true;
    write_(out);
}
