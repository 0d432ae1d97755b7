// A screen: its design, the controls of its current opening, its handlers.
// Subclasses keep their own variables as members: the Screen object lives for
// the whole run, so they survive closing; the controls are rebuilt on every open.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "control.h"
#include "design.h"

namespace vl {

class Desktop;

struct MouseArgs {
    int buttons = 0;  // 1 = left button held
    bool shift = false;
    int x = 0, y = 0;  // twips, relative to the control
    bool left() const { return (buttons & 1) != 0; }
};

// What changed on an open screen since the host last looked.
struct Damage {
    std::vector<Rect> rects;  // screen twips
    bool all = false;         // background, size or everything
    bool widgets = false;     // a picture box, text box or web view shown or hidden
    bool text = false;        // a text box's text set by a handler
    bool any() const { return all || widgets || text || !rects.empty(); }
};

class Screen {
public:
    Screen(Desktop& desktop, Design design);
    virtual ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    const std::string& name() const { return design_.form.name; }
    const FormSpec& form() const { return design_.form; }
    // The design table's rows, texts as designed.
    const std::vector<ControlSpec>& rows() const { return design_.controls; }
    Desktop& desktop() const { return *desktop_; }
    bool isOpen() const { return open_; }

    // Window geometry in twips; only the height changes at run time.
    int left() const { return form().left; }
    int top() const { return form().top; }
    int width() const { return form().width; }
    int height() const { return height_; }
    void setHeight(int h);
    Color backColor() const { return form().back; }
    // Background picture: a file path, or empty for none.
    const std::string& picture() const { return picture_; }
    void setPicture(std::string_view path);

    // Controls of the current opening, back to front.
    Control& operator[](std::string_view name);
    Control& control(int id) { return controls_[static_cast<std::size_t>(id)]; }
    const Control& control(int id) const { return controls_[static_cast<std::size_t>(id)]; }
    std::vector<Control>& controls() { return controls_; }
    const std::vector<Control>& controls() const { return controls_; }
    int idOf(std::string_view name) const;  // first row of that name; throws if none

    // Control that has the keyboard instead of the screen (a clicked picture box or a text box).
    Control* focus() { return focus_ < 0 ? nullptr : &control(focus_); }

    // A label or image with a Click handler, whether or not it can take one now.
    bool hasClick(const Control& c) const;
    // Takes a click now: it has a handler, is shown and enabled, and some of it lies
    // inside the window (a control below a growing window's edge is out of reach).
    bool clickable(const Control& c) const;
    bool inView(const Rect& r) const;
    // The keyboard mark: the control Return clicks, or -1 until the first
    // navigation key of this opening (until then nothing shows it).
    int mark() const { return mark_; }

    // Operations a handler uses.
    void close();                     // Unload
    void open(std::string_view name);  // Show another screen: the handler's last step
    void moveWindow();                // interactive move while the left button is held
    // Tells the player who cannot see; `spoken` gives what a row of labels shows as one text.
    void announce(const std::string& text, Politeness politeness);
    std::string spoken(std::initializer_list<std::string_view> labels);

    // Host side: damage since the last look, and clearing it.
    Damage takeDamage();
    void damage(const Rect& r);
    void damageAll() { damage_.all = true; }
    void damageWidgets() { damage_.widgets = true; }
    void damageText() { damage_.text = true; }

protected:
    // Handler wiring, by control name; controls of an array share one handler.
    void onLoad(std::function<void()> f) { load_ = std::move(f); }
    // The program ends with this screen open (END, a logout, a kill): its last word, as the
    // screen still stands. It opens and closes nothing.
    void onEnd(std::function<void()> f) { end_ = std::move(f); }
    void onKeyDown(std::function<void(int code, bool shift)> f) { keyDown_ = std::move(f); }
    void onClick(std::string_view ctl, std::function<void()> f);
    void onMouseMove(std::string_view ctl, std::function<void(const MouseArgs&)> f);
    void onTimer(std::string_view ctl, std::function<void()> f);
    void onKeyPress(std::string_view ctl, std::function<void(int& ch)> f);
    // The common MouseMove: drag the window by this control.
    void dragWindowBy(std::string_view ctl);

private:
    friend class Desktop;
    struct Handlers {
        std::function<void()> click, tick;
        std::function<void(const MouseArgs&)> mouseMove;
        std::function<void(int&)> keyPress;
    };
    void build();
    void discard();
    void setMark(int id);
    Handlers& handlersOf(std::string_view ctl);
    const Handlers& handlersOf(const Control& c) const { return handlers_[static_cast<std::size_t>(firstRow_[static_cast<std::size_t>(c.id())])]; }

    Desktop* desktop_;
    Design design_;
    std::unordered_map<std::string, int> ids_;
    std::vector<Handlers> handlers_;  // by design row
    std::vector<int> timerIds_;       // design rows of the timers, in table order
    std::vector<int> firstRow_;       // members of a control array share the first member's handlers
    std::function<void()> load_;
    std::function<void()> end_;
    std::function<void(int, bool)> keyDown_;

    bool open_ = false;
    int height_ = 0;
    std::string picture_;
    std::vector<Control> controls_;
    int focus_ = -1;
    int mark_ = -1;
    int order_ = 0;  // opening sequence number, for the order of ticks due together
    Damage damage_;
};

}  // namespace vl
