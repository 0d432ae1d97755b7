#include "drawn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMap>
#include <QMouseEvent>
#include <QPixmap>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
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
        QWidget* t = target();
        if (type == QEvent::MouseButtonPress) t->setFocus(Qt::MouseFocusReason);
        const QPointF at = t->mapFrom(&view_, pointAt(w, 2));
        QMouseEvent e(type, at, t->mapToGlobal(at), Qt::MouseButton(w[4].toInt()), Qt::MouseButtons(w[5].toInt()),
                      Qt::KeyboardModifiers(w[6].toInt()));
        QApplication::sendEvent(t, &e);
    } else if (word == "wheel" && w.size() == 7) {
        QWidget* t = target();
        const QPointF at = t->mapFrom(&view_, pointAt(w, 1));
        QWheelEvent e(at, t->mapToGlobal(at), QPoint(), QPoint(w[3].toInt(), w[4].toInt()),
                      Qt::MouseButtons(w[5].toInt()), Qt::KeyboardModifiers(w[6].toInt()), Qt::NoScrollPhase, false);
        QApplication::sendEvent(t, &e);
    } else if (word == "key" && w.size() >= 4) {
        const QString text = w.size() > 4 ? QUrl::fromPercentEncoding(w[4]) : QString();
        QKeyEvent e(w[1] == "press" ? QEvent::KeyPress : QEvent::KeyRelease, w[2].toInt(),
                    Qt::KeyboardModifiers(w[3].toInt()), text);
        QApplication::sendEvent(target(), &e);
    } else if (word == "focus" && w.size() == 2) {
        if (w[1] == "in") {
            view_.activateWindow();
            target()->setFocus(Qt::OtherFocusReason);
        } else {
            target()->clearFocus();
        }
    } else {
        return false;
    }
    return true;
}

bool Drawn::eventFilter(QObject* watched, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || (w != &view_ && !view_.isAncestorOf(w))) return false;
    if ((e->type() == QEvent::Paint || e->type() == QEvent::Resize) && !grabbing_) soon();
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
