// What the game says to an X11 window manager beyond Qt's own window properties, and
// what it hears from the server about its windows. Every call does nothing off X11.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

class QWidget;

namespace vl::qt::x11 {

// Whether task bars, pagers and task switchers list the window. A mapped window asks
// the window manager; a withdrawn one carries the state into its next map.
void setListed(QWidget& window, bool listed);
// The window stays above `below` (none: nullptr): WM_TRANSIENT_FOR, which Qt writes
// only for dialogs and tool windows. Written anew each time; mutter takes the same value
// again as no change, so while `below` is withdrawn the hint is cleared, and read anew
// once it is back.
void setStackedOver(QWidget& window, QWidget* below);
// The window's X background: what the server shows where the window has not painted.
void setBackgroundPixel(QWidget& window, std::uint32_t rgb);
// The time the player launched the game (see DisplayCheck::launchTime), which the game's
// requests for the keyboard carry until one of its windows first has it.
void watchLaunch(std::optional<std::uint32_t> time);
// None of the game's windows has had the keyboard yet since the launch (a launch time known).
bool launching();
// Asks the window manager to activate a window just shown, at once, with the time Qt gave the
// window as it mapped it; while launching, with the launch time: a manager that prevents focus
// stealing then keeps the keyboard with a program the player turned to while the game was
// coming up, however late the request comes. (Qt's own request waits until the program hears
// of the map, and carries the time of the last event it heard, any event.) False without an
// EWMH manager.
bool requestActivation(QWidget& window);
// Gives the window the keyboard the manager offered another window of ours at `offeredAt`,
// as the ICCCM has a client that takes its keyboard itself do, if the window is shown on
// the workspace in view.
void passKeyboard(QWidget& window, std::uint32_t offeredAt);
// The urgency bit of WM_HINTS: the attention request of managers that drop the EWMH one.
void setUrgent(QWidget& window, bool urgent);
// The workspace the manager keeps the window on (kAllDesktops: every one).
inline constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
std::optional<std::uint32_t> desktopOf(QWidget& window);
// Moves a mapped window through the manager; a withdrawn one carries it into its next map.
void setDesktop(QWidget& window, std::uint32_t desktop);

// Hears the server destroy a window of ours at another client's request, and keeps
// the errors of requests Qt still sends to such a window out of the log.
class DestroyWatch : public QAbstractNativeEventFilter {
public:
    // destroyed(window id) answers whether the window was one the game still uses;
    // such an id is dead from then on.
    explicit DestroyWatch(std::function<bool(std::uint32_t)> destroyed);
    ~DestroyWatch() override;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    std::function<bool(std::uint32_t)> destroyed_;
    std::set<std::uint32_t> dead_;  // destroyed by someone else
};

// Hears the window manager move a window of ours to another workspace.
class DesktopWatch : public QAbstractNativeEventFilter {
public:
    explicit DesktopWatch(std::function<void(std::uint32_t)> moved);
    ~DesktopWatch() override;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    std::function<void(std::uint32_t)> moved_;
    std::uint32_t atom_ = 0;
};

// Hears the window manager offer the keyboard to a window of ours (the ICCCM's
// WM_TAKE_FOCUS), with the time of the offer.
class KeyboardOfferWatch : public QAbstractNativeEventFilter {
public:
    explicit KeyboardOfferWatch(std::function<void(std::uint32_t, std::uint32_t)> offered);
    ~KeyboardOfferWatch() override;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    std::function<void(std::uint32_t, std::uint32_t)> offered_;
    std::uint32_t protocols_ = 0;
    std::uint32_t takeFocus_ = 0;
};

}  // namespace vl::qt::x11
