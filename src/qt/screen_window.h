// The window of one open screen: paints the screen's controls from the model,
// hosts the real widgets (text boxes, web views) and forwards input to the core.
#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <map>

#include "runtime/screen.h"

class QLineEdit;

namespace vl {
class QtHost;
}

namespace vl::qt {

// Twips to logical pixels.
QRectF toPixels(const Rect& r);
// Rounded outward, for repainting.
QRect toPixelsOutward(const Rect& r);

class ScreenWindow : public QWidget {
    Q_OBJECT
public:
    // A window of its own, or a widget of the stage where there is one (Wayland).
    ScreenWindow(QtHost& host, Screen& screen, QWidget* stage = nullptr);

    Screen& screen() const { return *screen_; }
    // Window geometry from the model; the height is the one value that changes.
    void placeAtDesignPosition();
    // Tells the window system about the screen left open beneath this one (none: nullptr):
    // this window stays above it.
    void stackOver(ScreenWindow* below);
    // A covered screen takes no focus and is no entry of task bars, pagers and task
    // switchers; the top one is the game's entry there.
    void setCovered(bool covered);
    // New areas of a growing window show the screen's own back colour until painted.
    void matchBackground();
    // Shows the window: taking the keyboard without a click, or leaving it where it is
    // (asking for attention, or quietly for a window under another).
    enum class Keys { Take, AskForThem, Leave };
    void showWith(Keys keys);
    // Another client destroyed the native window: drop it, so the next show makes a new one.
    void forgetNativeWindow();
    void fitHeight();
    // Paints what the damage names; relayouts widgets and syncs text boxes as asked.
    void apply(const Damage& d);
    void relayout();
    void syncText();
    // A web view's widget placed over its control.
    void addWebWidget(int controlId, QWidget* w);
    // Start the window system's move, or follow the pointer ourselves where there is none.
    void beginMove();
    QLineEdit* lineEdit(int controlId) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildLineEdits();
    int controlOfEdit(QObject* o) const;

    QtHost* host_;
    Screen* screen_;
    std::map<int, QLineEdit*> edits_;
    std::map<int, QPointer<QWidget>> webs_;
    QPointF pressOffset_;   // where in the window the left button went down
    QPointF lastGlobal_;    // the pointer at the last mouse event
    void follow();          // a drag we move ourselves: to the pointer
    bool following_ = false;  // moving the window ourselves
    bool alertWhenShown_ = false;  // asks for attention once the window manager has it
};

}  // namespace vl::qt
