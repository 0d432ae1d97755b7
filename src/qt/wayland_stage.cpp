#include "qt/wayland_stage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "qt/qt_host.h"
#include "qt/stage.h"
#include "runtime/desktop.h"

namespace vl::qt {

bool WaylandStage::wanted() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

WaylandStage::WaylandStage(QtHost& host, std::optional<QPoint> chosen)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), host_(&host), chosen_(chosen) {
    setWindowTitle(QStringLiteral("VORLANE 2"));
    // Only the screens paint; the rest of the window shows the desktop beneath.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The compositor's maximised size arrives with the first configure; until then the
    // whole output is the best guess, so the first screen is already near its place.
    if (const QScreen* s = QGuiApplication::primaryScreen()) resize(s->availableGeometry().size());
    host_->setStageOrigin(stageOrigin(rect(), chosen_));
}

void WaylandStage::adopt(QWidget& screen) {
    // Shown when its screen is placed, not with the stage at Qt's default spot.
    screen.hide();
    screen.installEventFilter(this);
    scheduleReshape();
    if (isVisible()) return;
    // Maximised, not full screen: some compositors paint a black backdrop behind a
    // full-screen surface, which would hide the desktop around the stage.
    winId();
    reshape();
    showMaximized();
}

void WaylandStage::follow(const QWidget* top) {
    if (top) setWindowTitle(top->windowTitle());
}

void WaylandStage::askForAttention() {
    QApplication::alert(this);
    // Qt's Wayland platform asks through xdg-activation; the compositor decides whether
    // that focuses the window or only marks it as wanting attention.
    if (QWindow* w = windowHandle()) w->requestActivate();
}

void WaylandStage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A panel came or went, the output turned: the stage stays in the middle, and every
    // screen moves with it (a dragged one keeps its place on the stage).
    const QPoint origin = stageOrigin(rect(), chosen_);
    const QPoint by = origin - host_->stageOrigin();
    if (by.isNull()) return;
    host_->setStageOrigin(origin);
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) w->move(w->pos() + by);
}

void WaylandStage::closeEvent(QCloseEvent* e) {
    // The compositor's close (a shortcut, the task bar): the top screen's own close box.
    e->ignore();
    Desktop& desk = host_->desktop();
    if (!e->spontaneous() || desk.ended()) return;
    if (Screen* top = desk.top()) host_->dispatch([&] { desk.closeRequest(*top); });
}

void WaylandStage::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Brought back from the task bar: maximised again, not at whatever size the
    // compositor restores to.
    if (e->type() == QEvent::WindowStateChange && isVisible() &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        QTimer::singleShot(0, this, [this] { showMaximized(); });
}

bool WaylandStage::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Destroy:
        scheduleReshape();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void WaylandStage::scheduleReshape() {
    // Once per round of the event loop: a drag moves a screen at every pointer motion.
    if (reshapeDue_) return;
    reshapeDue_ = true;
    QTimer::singleShot(0, this, [this] {
        reshapeDue_ = false;
        reshape();
    });
}

void WaylandStage::reshape() {
    QRegion open;
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && w->isVisibleTo(this)) open += w->geometry();
    // An empty mask is no mask at all, the whole window: a pixel in the corner instead.
    if (open.isEmpty()) open = QRegion(0, 0, 1, 1);
    // On the window, not the widget: a widget's mask clips its painting too and left
    // trails of moved screens on some compositors; the window's is the input region.
    if (QWindow* w = windowHandle(); w && w->mask() != open) w->setMask(open);
}

}  // namespace vl::qt
