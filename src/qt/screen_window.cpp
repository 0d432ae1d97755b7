#include "qt/screen_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "qt/fonts.h"
#include "qt/painting.h"
#include "qt/keys.h"
#include "qt/qt_host.h"
#include "qt/wayland_stage.h"
#include "qt/x11.h"
#include "runtime/desktop.h"
#include "runtime/texts.h"

namespace vl::qt {

namespace {

constexpr double kTw = kTwipsPerPixel;
int px(int twips) { return static_cast<int>(std::lround(twips / kTw)); }

int mouseButtons(Qt::MouseButtons b) {
    return ((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) | ((b & Qt::MiddleButton) ? 4 : 0);
}

int buttonOf(Qt::MouseButton b) { return mouseButtons(b); }

// Pointer position in twips: whole pixels, 15 twips each.
int twips(double logical) { return static_cast<int>(std::floor(logical)) * kTwipsPerPixel; }

// The name in window lists and task switchers, and the window's name to screen readers:
// the game's name and the screen's as players know it, in the player's language.
QString titleOf(const std::string& screen) {
    static const std::map<std::string, const char*> names{
        {"gemenu", "ゲームモード選択"},     {"vlns", "vorlane 1 system"},      {"zevoruvi", "ZEVORUVI TYPE"},
        {"trng", "タイプトレーニング"},     {"rpmap", "VOV EVEVEV Lite"},      {"rpgtyp", "VOV EVEVEV Lite バトル"},
        {"yscore", "あなたのスコア"},       {"info", "ソフト情報"},            {"ending", "クレジット"},
        {"gameover", "ゲームオーバー"},     {"stats", "統計"}};
    const auto it = names.find(screen);
    if (it == names.end()) return QStringLiteral("VORLANE 2");
    return QStringLiteral("VORLANE 2 - ") + QString::fromStdString(text(it->second));
}

}  // namespace

QRectF toPixels(const Rect& r) { return {r.left / kTw, r.top / kTw, r.width / kTw, r.height / kTw}; }

QRect toPixelsOutward(const Rect& r) {
    const int l = static_cast<int>(std::floor(r.left / kTw)), t = static_cast<int>(std::floor(r.top / kTw));
    const int rr = static_cast<int>(std::ceil(r.right() / kTw)), b = static_cast<int>(std::ceil(r.bottom() / kTw));
    return QRect(QPoint(l, t), QPoint(rr - 1, b - 1)).adjusted(-1, -1, 1, 1);
}

ScreenWindow::ScreenWindow(QtHost& host, Screen& screen, QWidget* stage)
    : QWidget(stage, stage ? Qt::Widget : Qt::FramelessWindowHint | Qt::Window), host_(&host), screen_(&screen) {
    setWindowTitle(titleOf(screen.name()));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    buildLineEdits();
}

void ScreenWindow::placeAtDesignPosition() {
    setFixedSize(px(screen_->width()), px(screen_->height()));
    move(host_->stageOrigin() + QPoint(px(screen_->left()), px(screen_->top())));
}

void ScreenWindow::stackOver(ScreenWindow* below) {
    if (!isWindow()) {  // on the stage: called bottom first, so each one over the last
        raise();
        return;
    }
    winId();
    // Read by the window system when the window is shown.
    windowHandle()->setTransientParent(below ? below->windowHandle() : nullptr);
    x11::setStackedOver(*this, below);
}

void ScreenWindow::setCovered(bool covered) {
    if (!isWindow()) {
        // On the stage a click on a covered screen takes no keyboard either; the screen
        // that comes to the top gets it back, in the text box that had it.
        setFocusPolicy(covered ? Qt::NoFocus : Qt::StrongFocus);
        if (!covered && isVisible()) (focusWidget() ? focusWidget() : this)->setFocus(Qt::OtherFocusReason);
        return;
    }
    winId();
    // On X11 this is the input hint: the window manager gives the window no focus, and
    // a click on it does not take the keyboard from the screen above.
    windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, covered);
    x11::setListed(*this, !covered);
}

void ScreenWindow::matchBackground() {
    if (!isWindow()) return;  // the stage paints a grown screen at once
    // Qt leaves X windows without a background, so the area a growth uncovers shows
    // whatever lies behind (a window manager's frame: a light band) until painted.
    x11::setBackgroundPixel(*this, screen_->backColor());
}

void ScreenWindow::showWith(Keys keys) {
    if (auto* stage = isWindow() ? nullptr : qobject_cast<WaylandStage*>(parentWidget())) {
        show();
        if (keys == Keys::Take) {
            raise();
            setFocus(Qt::OtherFocusReason);
            stage->activateWindow();
        } else if (keys == Keys::AskForThem) {
            stage->askForAttention();
        }
        return;
    }
    // Without the keyboard the window maps with a user time of 0: focus-stealing
    // prevention keeps it from the player's program. So does a window that takes the
    // keyboard while the game is launching: the time Qt would give it is that of the last
    // event the program heard, maybe newer than the player's turn to another program; the
    // activation below carries the launch time instead.
    setAttribute(Qt::WA_ShowWithoutActivating, keys != Keys::Take);
    // Qt reads the attribute only when it makes the native window; the window reads this.
    winId();
    windowHandle()->setProperty("_q_showWithoutActivating", keys != Keys::Take || x11::launching());
    // The ICCCM's request goes with the map; the EWMH one once the manager has the window.
    x11::setUrgent(*this, keys == Keys::AskForThem);
    show();
    if (keys == Keys::Take) {
        raise();
        if (!x11::requestActivation(*this)) activateWindow();
    }
    alertWhenShown_ = keys == Keys::AskForThem;
}

void ScreenWindow::forgetNativeWindow() {
    if (!isWindow()) return;
    alertWhenShown_ = false;
    destroy(true, true);
}

void ScreenWindow::fitHeight() {
    // Qt restores a minimised X11 window that is resized: the size waits for the restore.
    if (isMinimized()) return;
    const QSize want(px(screen_->width()), px(screen_->height()));
    if (size() != want) setFixedSize(want);  // grows downward; the top stays put
}

void ScreenWindow::apply(const Damage& d) {
    if (d.all) {
        fitHeight();
        update();
    } else {
        for (const Rect& r : d.rects) {
            QRect area = toPixelsOutward(r);
            // A caption may reach past its label: repaint what the old one inked
            // and what the new one will.
            for (const Control& c : screen_->controls())
                if (c.kind() == Kind::Label && toPixelsOutward(c.bounds()).intersects(area)) {
                    area |= lastInk(*screen_, c.id()).adjusted(-1, -1, 1, 1);
                    if (!c.caption().empty()) area |= captionArea(*screen_, c).adjusted(-1, -1, 1, 1);
                }
            update(area);
        }
    }
    if (d.widgets || d.all) relayout();
    if (d.text) syncText();
}

void ScreenWindow::buildLineEdits() {
    for (const Control& c : screen_->controls()) {
        if (c.kind() != Kind::TextBox) continue;
        auto* e = new QLineEdit(this);
        e->setFont(defaultUiFont());
        e->setFocusPolicy(Qt::ClickFocus);
        // The sunken 3-D edge of the designs' text box.
        e->setStyleSheet("QLineEdit { border: 2px inset #a0a0a0; background: white; color: black; padding: 0; }");
        e->installEventFilter(this);
        const int id = c.id();
        connect(e, &QLineEdit::textEdited, this, [this, id](const QString& t) {
            if (screen_->isOpen()) screen_->control(id).setText(t.toStdString());
        });
        edits_[id] = e;
    }
}

QLineEdit* ScreenWindow::lineEdit(int controlId) const {
    auto it = edits_.find(controlId);
    return it == edits_.end() ? nullptr : it->second;
}

void ScreenWindow::addWebWidget(int controlId, QWidget* w) {
    if (w->parentWidget() != this) w->setParent(this);
    webs_[controlId] = w;
    relayout();
}

void ScreenWindow::relayout() {
    if (!screen_->isOpen()) return;
    const QRect inside(0, 0, px(screen_->width()), px(screen_->height()));
    auto place = [&](QWidget* w, const Control& c) {
        const QRect r = toPixels(c.bounds()).toRect();
        w->setGeometry(r);
        w->setVisible(c.shown() && inside.intersects(r));
    };
    for (auto& [id, e] : edits_) place(e, screen_->control(id));
    for (auto& [id, w] : webs_)
        if (w) place(w, screen_->control(id));
}

void ScreenWindow::syncText() {
    if (!screen_->isOpen()) return;
    for (auto& [id, e] : edits_) {
        const QString t = QString::fromStdString(screen_->control(id).text());
        if (e->text() != t) e->setText(t);
    }
}

int ScreenWindow::controlOfEdit(QObject* o) const {
    for (const auto& [id, e] : edits_)
        if (e == o) return id;
    return -1;
}

void ScreenWindow::paintEvent(QPaintEvent*) {
    host_->painted(*screen_);
    if (alertWhenShown_) {
        // Painted means mapped: the window manager now hears the request as a change of state.
        alertWhenShown_ = false;
        QApplication::alert(this);
    }
    QPainter p(this);
    paintScreen(p, *host_, *screen_);
}

void ScreenWindow::mousePressEvent(QMouseEvent* e) {
    lastGlobal_ = e->globalPosition();
    if (e->button() == Qt::LeftButton) pressOffset_ = e->position();  // this widget is the window
    following_ = false;
    const int x = twips(e->position().x()), y = twips(e->position().y());
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    host_->dispatch([&] { host_->desktop().mouseDown(*screen_, x, y, buttonOf(e->button()), shift); });
    // On Wayland the compositor moves the window from where the pointer is when asked: the
    // pointer held on the pressed control is told at once, so a title strip hands the move
    // over on the press and not one motion step late.
    if (e->button() == Qt::LeftButton && isWindow() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
        screen_->isOpen())
        host_->dispatch([&] { host_->desktop().mouseMove(*screen_, x, y, mouseButtons(e->buttons()), shift); });
}

void ScreenWindow::mouseReleaseEvent(QMouseEvent* e) {
    lastGlobal_ = e->globalPosition();
    if (following_ && e->button() == Qt::LeftButton) {
        // The end of a drag: the core never saw it, as after the window system's own move.
        following_ = false;
        return;
    }
    const int x = twips(e->position().x()), y = twips(e->position().y());
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    host_->dispatch([&] { host_->desktop().mouseUp(*screen_, x, y, buttonOf(e->button()), shift); });
}

void ScreenWindow::mouseMoveEvent(QMouseEvent* e) {
    lastGlobal_ = e->globalPosition();
    if (following_) {
        if (e->buttons() & Qt::LeftButton) {
            follow();
            return;
        }
        following_ = false;
    }
    const int x = twips(e->position().x()), y = twips(e->position().y());
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    host_->dispatch([&] { host_->desktop().mouseMove(*screen_, x, y, mouseButtons(e->buttons()), shift); });
}

void ScreenWindow::beginMove() {
    // On X11 we follow the pointer ourselves, with or without a window manager:
    // there the button release of a system move reaches this program instead of
    // the window manager (seen under openbox), and the window then sticks to the
    // pointer until the next click. Where windows cannot place themselves
    // (Wayland) the window system's move is the only one.
    // On the stage the screen is ours to move.
    if (isWindow() && QGuiApplication::platformName() != QLatin1String("xcb") && windowHandle() &&
        windowHandle()->startSystemMove())
        return;
    // Follow the pointer while the left button is held.
    following_ = true;
    follow();
}

void ScreenWindow::follow() {
    if (isWindow()) {
        move((lastGlobal_ - pressOffset_).toPoint());
        return;
    }
    // Anywhere inside the stage's window, all of the screen in it.
    const QWidget* stage = parentWidget();
    const QPoint to = (stage->mapFromGlobal(lastGlobal_) - pressOffset_).toPoint();
    move(std::clamp(to.x(), 0, std::max(0, stage->width() - width())),
         std::clamp(to.y(), 0, std::max(0, stage->height() - height())));
}

void ScreenWindow::keyPressEvent(QKeyEvent* e) {
    const int code = keyCodeOf(*e);
    if (code == 0) return;
    const bool shift = (e->modifiers() & Qt::ShiftModifier) || e->key() == Qt::Key_Backtab;
    host_->keyEventAt(e->timestamp());
    host_->dispatch([&] { host_->desktop().keyDown(code, shift); });
    // Qt's focus goes where the core put the keys: a marked text box, or the window.
    if (!screen_->isOpen()) return;
    const Control* box = screen_->focus();
    QLineEdit* edit = box ? lineEdit(box->id()) : nullptr;
    if (edit && !edit->hasFocus())
        edit->setFocus(Qt::TabFocusReason);
    else if (!edit && focusWidget() && focusWidget() != this && controlOfEdit(focusWidget()) >= 0)
        setFocus(Qt::TabFocusReason);
}

void ScreenWindow::closeEvent(QCloseEvent* e) {
    // The screen decides, as for a click on its close box: the window never closes by itself.
    e->ignore();
    if (!e->spontaneous() || !screen_->isOpen()) return;
    host_->dispatch([&] { host_->desktop().closeRequest(*screen_); });
}

void ScreenWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange && screen_->isOpen()) {
        host_->windowMinimised();
        if (!isMinimized()) fitHeight();  // what it grew while minimised
    }
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) x11::setUrgent(*this, false);  // answered
    QWidget::changeEvent(e);
}

bool ScreenWindow::event(QEvent* e) {
    // Tab moves the core's mark, not Qt's focus chain.
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
            keyPressEvent(ke);
            return true;
        }
    }
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        Desktop& desk = host_->desktop();
        Control* c = desk.top() == screen_ ? desk.hitTest(*screen_, twips(he->pos().x()), twips(he->pos().y())) : nullptr;
        if (c && c->kind() == Kind::Label && !c->toolTip().empty())
            QToolTip::showText(he->globalPos(), QString::fromStdString(c->toolTip()), this,
                               toPixels(c->bounds()).toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

bool ScreenWindow::eventFilter(QObject* watched, QEvent* e) {
    const int id = controlOfEdit(watched);
    if (id < 0 || !screen_->isOpen()) return QWidget::eventFilter(watched, e);
    if (e->type() == QEvent::FocusIn) {
        host_->dispatch([&] { host_->desktop().focusTextBox(*screen_, screen_->control(id)); });
    } else if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {  // leaves the box: the core's Tab
            keyPressEvent(ke);
            return true;
        }
        const int ch = charCodeOf(*ke);
        if (ch == 0) return false;
        // The screen's KeyPress sees the character first and may swallow or change it.
        const int got = host_->dispatch([&] { return host_->desktop().keyPress(ch); });
        if (got == 0) return true;
        if (got != ch) {
            if (QLineEdit* edit = lineEdit(id); edit && got >= 32) edit->insert(QString(QChar(static_cast<char16_t>(got))));
            return true;
        }
    }
    return false;
}

}  // namespace vl::qt
