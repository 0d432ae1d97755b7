// The desktop: every screen of the game, which are open and in what order,
// the run-wide integers, the shared background, the timer scheduler and the
// dispatch of input. Time only moves when a host calls advanceTo.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host.h"
#include "screen.h"
#include "types.h"

namespace vl {

class Desktop {
public:
    Desktop(Host& host, Millis start);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    Host& host() const { return *host_; }

    // Screens are made once and live for the whole run.
    template <class S, class... Args>
    S& add(Args&&... args) {
        auto s = std::make_unique<S>(*this, std::forward<Args>(args)...);
        S& ref = *s;
        screens_.push_back(std::move(s));
        return ref;
    }
    Screen* find(std::string_view name) const;
    Screen& screen(std::string_view name) const;  // throws when unknown
    const std::vector<std::unique_ptr<Screen>>& screens() const { return screens_; }

    // Opens the first screen of the run.
    void start(std::string_view first);
    bool ended() const { return ended_; }

    // Time. Ticks due together run in the order their screens were opened (a
    // screen opened again counts from its latest opening), then in design-table
    // order. A timer ticks at most once per call: one that fell a whole period
    // behind ticks once and skips what it missed, staying on its grid (next due
    // = last due + interval). Virtual time steps from due to due.
    Millis now() const { return now_; }
    void advanceTo(Millis t);
    std::optional<Millis> nextDue() const;

    // Input. Only the top screen hears it; positions are twips in that screen's window.
    Screen* top() const { return open_.empty() ? nullptr : open_.back(); }
    const std::vector<Screen*>& openScreens() const { return open_; }  // bottom to top
    // A key press. Escape is a close request on every screen. A screen with its own
    // KeyDown (a game) gets every other key; elsewhere the keys move the mark and
    // click it (navigation.h). While a text box has the keys only Tab leaves it.
    void keyDown(int keyCode, bool shift);
    // Whether a control can take a click now: one of the top screen's, with a click
    // handler, shown, enabled and in reach. A covered screen's controls cannot.
    bool canClick(const Screen& s, const Control& c) const;
    // Clicks a control as the player's click does, if it can take one now (the
    // marked control's Return, a screen reader's press). True when a handler ran.
    bool click(Screen& s, Control& c);
    // A character typed into the focused text box; returns what reaches the box (0: nothing).
    int keyPress(int ch);
    void mouseDown(Screen& s, int x, int y, int button, bool shift);
    void mouseUp(Screen& s, int x, int y, int button, bool shift);
    void mouseMove(Screen& s, int x, int y, int buttons, bool shift);
    // Front-most visible control under a point, the one that gets the mouse.
    Control* hitTest(Screen& s, int x, int y);
    // The host's text box took the keyboard (a click into it).
    void focusTextBox(Screen& s, Control& box);
    // The window system asks to close a screen's window (Alt+F4, a task switcher, a
    // panel): it runs the click of the screen's close box (the credits: "END"), with
    // the same rules as a click. A screen under another one, or one without such a
    // control (it ends by itself), ignores it. True when a handler ran.
    bool closeRequest(Screen& s);

    // Operations handlers use through their screens. Inside a handler, open()
    // and end() are its last step: the rest of the handler does not run.
    void open(std::string_view name);
    void close(Screen& s);
    void end();
    // The program ends past the game's own way (its display gone): each open screen has its
    // last word, and nothing more runs.
    void lastWords();
    void moveWindow(Screen& s);
    void randomize() { host_->randomize(); }
    double rnd() { return host_->rnd(); }

    // Run-wide state.
    int stage = 0;
    int cleared = 0;
    std::string sharedPicture;  // path of the loaded background, or empty

    // Number of handlers run so far (a cheap counter for benchmarks and soak checks).
    std::uint64_t handlersRun() const { return handlersRun_; }

private:
    void call(const std::function<void()>& f);  // one handler, to its end or its open()/end()
    template <class F>
    void run(F&& f);
    void settle();
    void doOpen(Screen& s);
    void navigate(Screen& s, int keyCode, bool shift);  // navigation.cpp

    Host* host_;
    Millis now_;
    std::vector<std::unique_ptr<Screen>> screens_;
    std::vector<Screen*> open_;
    std::vector<Screen*> closing_;  // closed during the running handler, discarded after it
    std::string pending_;           // screen a handler asked to open
    int depth_ = 0;
    int openSeq_ = 0;
    bool ended_ = false;
    bool ending_ = false;  // the screens hear of the end
    std::uint64_t handlersRun_ = 0;
    std::uint64_t call_ = 0;  // advanceTo calls, so each timer ticks once per call
    // The press that a release must match for a click, and that captures moves.
    Screen* pressScreen_ = nullptr;
    int pressed_ = -1;
};

}  // namespace vl
