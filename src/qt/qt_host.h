// The real game's host: one window per open screen (on Wayland alone, widgets of one
// window), a monotonic clock driving the scheduler through one precise timer, pictures
// from the program's resources and folder, and the web view in a process of its own.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "runtime/desktop.h"
#include "runtime/host.h"
#include "runtime/random.h"
#include "qt/pictures.h"
#include "qt/history_writer.h"
#include "qt/store_writer.h"

class QSocketNotifier;
class QWindow;

namespace vl {

namespace qt {
class ScreenWindow;
class WaylandStage;
namespace x11 {
class DestroyWatch;
class DesktopWatch;
class KeyboardOfferWatch;
}
}

class QtHost : public QObject, public Host {
    Q_OBJECT
public:
    QtHost();
    ~QtHost() override;

    // Monotonic milliseconds since the host was made, to the nearest.
    Millis now() const;
    // The same clock in nanoseconds, for measuring the host itself.
    qint64 elapsedNs() const { return clock_.nsecsElapsed(); }
    // The desktop this host draws and feeds; set once, before start.
    void attach(Desktop& desk) { desk_ = &desk; }
    Desktop& desktop() const { return *desk_; }
    // Opens the first screen and starts the clock.
    void start(std::string_view first);

    // Every input goes through here: bring the scheduler up to now, run the
    // event, then repaint what changed and re-arm the timer.
    template <class F>
    auto dispatch(F&& f) {
        desk_->advanceTo(now());
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            refresh();
        } else {
            auto r = f();
            refresh();
            return r;
        }
    }
    // Repaints what the model says changed on every open screen, re-arms the timer.
    void refresh();

    // A built-in picture by name ("strip", "level1", ...) or a picture file by
    // path; nullptr when it cannot be read.
    const QImage* picture(const std::string& name);
    // Where the stage the designs were drawn on stands on the desktop, in logical pixels.
    QPoint stageOrigin() const { return origin_; }
    void setStageOrigin(QPoint origin) { origin_ = origin; }
    // Places the stage: on the desktop's free area, or where the player chose; on Wayland
    // in a window of its own that holds every screen.
    void placeStage(std::optional<QPoint> chosen);
    // The window of an open screen, or nullptr.
    qt::ScreenWindow* windowOf(const Screen& s) const;
    // The window manager minimised or restored a window: the game's windows go and come
    // back with the top one, so a covered screen never stays out of reach.
    void windowMinimised();
    // A screen's window painted now; the key event about to be dispatched, with the window
    // system's timestamp. Together they time a letter from its paint to its strike.
    void painted(const Screen& s);
    void keyEventAt(unsigned long timestamp) { keyStamp_ = timestamp; }
    // Waits for the score stores still on their way, up to the end's bound (false, with a
    // line for each, when some were given up), then for the history's games, up to its own.
    bool finishStores();
    // The program is ending by exit() from inside Qt (its display lost): the screens' last
    // words, then the stores as above.
    void endedFromOutside();

    // Host
    std::string timeOfDay() override;
    void randomize() override;
    double rnd() override;
    std::string programDir() override;
    std::string userDataDir() override;
    bool loadPicture(const std::string& path) override;
    bool storeScore(const std::string& file, const std::string& bytes, FileWriter write) override;
    std::optional<std::string> pendingScore(const std::string& file) override;
    void readFile(std::function<void()> read, std::function<void()> answered) override;
    void readStats(std::function<std::string()> where, StatsAnswer answered) override;
    std::unique_ptr<WebView> createWebView(Screen& screen, const Control& control) override;
    void screenOpened(Screen& screen) override;
    void screenClosed(Screen& screen) override;
    void beginWindowMove(Screen& screen) override;
    void quit() override;
    void announce(Screen& from, const std::string& text, Politeness politeness) override;
    void recordGame(const history::Game& game) override;
    std::optional<Millis> letterTime(const Screen& screen, Millis shownAt, Millis now) override;

private:
    void tick();
    void arm();
    qt::ScreenWindow& windowFor(Screen& s);
    void markCovered();  // every open screen under another takes no focus
    void restack();      // each window over the one beneath it
    void showWindow(Screen& s, qt::ScreenWindow& w);
    void showHidden();   // every open screen's window that is not shown, bottom first
    // Another client destroyed a window: a close request of the top screen; a screen
    // still open gets a new window.
    bool windowDestroyed(std::uint32_t id);
    // The window manager moved a window to another workspace: the game follows its top screen.
    void windowMovedToDesktop(std::uint32_t id);
    void keyboardOffered(std::uint32_t id, std::uint32_t time);
    void raiseAbove(Screen& s);  // the screens over s over it again

    Desktop* desk_ = nullptr;
    std::string programDir_;
    QElapsedTimer clock_;
    void wakeAt(qint64 elapsedNs);  // on clock_; negative: never
    int wakeFd_ = -1;               // timerfd of the one scheduler wake
    QSocketNotifier* wake_ = nullptr;
    qint64 clockBaseNs_ = 0;        // clock_'s start on CLOCK_MONOTONIC
    QPoint origin_;
    SeededRandom rng_;
    std::unordered_map<const Screen*, QPointer<qt::ScreenWindow>> windows_;
    std::unordered_map<std::string, QImage> pictures_;  // built-in ones; null images remember failures
    qt::PictureLoader* files_ = nullptr;                 // picture files, decoded off this thread
    struct Answers {  // where a reader thread hands its answer over, while this host lives
        std::mutex m;
        QtHost* host = nullptr;
    };
    std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
    qt::StoreWriter scores_;
    std::unique_ptr<qt::HistoryWriter> history_;  // from the first game on
    std::unordered_map<const Screen*, std::deque<Millis>> paints_;  // the last minute's
    unsigned long keyStamp_ = 0;
    // Said during the running dispatch, spoken once it has settled (a screen that says
    // something may close in the same handler, one that opens has no window yet).
    std::string said_;
    Politeness saidHow_ = Politeness::Polite;
    // Whether the player's keys go to the game: its windows had the focus last, or the
    // focus left with a window the game closed.
    bool keyboard_ = true;
    QPointer<QWindow> focused_;
    QTimer* settle_ = nullptr;  // the look after minimising
    std::unique_ptr<qt::x11::DestroyWatch> destroyWatch_;
    std::unique_ptr<qt::x11::DesktopWatch> desktopWatch_;
    std::unique_ptr<qt::x11::KeyboardOfferWatch> offerWatch_;
    std::optional<std::uint32_t> desktop_;  // the workspace of the top screen, once the manager has told
    qt::WaylandStage* stage_ = nullptr;  // on Wayland: the one window the screens live in
};

}  // namespace vl
