// The game on Wayland without an X display: Wayland lets no client place its windows, so
// the screens live as widgets of one frameless, translucent, maximised window that spans
// the free part of the output, at their places on the 800 x 600 stage in its middle. Only
// the screens take input: clicks anywhere else reach the programs below.
#pragma once

#include <QPoint>
#include <QWidget>
#include <optional>

namespace vl {
class QtHost;
}

namespace vl::qt {

class WaylandStage : public QWidget {
    Q_OBJECT
public:
    // Whether Qt runs on its Wayland platform, where the screens live in a stage.
    static bool wanted();

    // `chosen`: the stage's corner from the window's own corner, else the middle.
    WaylandStage(QtHost& host, std::optional<QPoint> chosen);

    // A screen's widget, born in the stage: the window's input region follows it.
    void adopt(QWidget& screen);
    // The top screen changed: the window's name in task bars is its name.
    void follow(const QWidget* top);
    // Asks the compositor for the player's attention (xdg-activation where offered).
    void askForAttention();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void reshape();  // the input region: the union of the shown screens
    void scheduleReshape();

    QtHost* host_;
    std::optional<QPoint> chosen_;
    bool reshapeDue_ = false;
};

}  // namespace vl::qt
