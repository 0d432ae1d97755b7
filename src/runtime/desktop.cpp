#include "desktop.h"

#include <algorithm>
#include <stdexcept>

#include "key_codes.h"

namespace vl {

namespace {
bool isWindowed(Kind k) { return k == Kind::PictureBox || k == Kind::TextBox || k == Kind::WebBrowser; }
bool isPointable(Kind k) { return k == Kind::Label || k == Kind::Image; }
}  // namespace

Desktop::Desktop(Host& host, Millis start) : host_(&host), now_(start) {}
Desktop::~Desktop() = default;

Screen* Desktop::find(std::string_view name) const {
    for (const auto& s : screens_)
        if (s->name() == name) return s.get();
    return nullptr;
}

Screen& Desktop::screen(std::string_view name) const {
    Screen* s = find(name);
    if (!s) throw std::out_of_range("no screen " + std::string(name));
    return *s;
}

namespace {
// Thrown by open() and end() inside a handler so that nothing after them runs;
// caught where the handler was called. Not a std::exception, so a handler's own
// catch of those lets it through.
struct HandlerDone {};
}  // namespace

void Desktop::call(const std::function<void()>& f) {
    ++depth_;
    ++handlersRun_;
    try {
        f();
    } catch (const HandlerDone&) {
    } catch (...) {
        --depth_;
        throw;
    }
    --depth_;
}

template <class F>
void Desktop::run(F&& f) {
    call(f);
    if (depth_ == 0) settle();
}

// After the outermost handler: drop the controls of screens it closed, then
// open what it asked for. Openings never nest inside a handler.
void Desktop::settle() {
    while (!ended_) {
        for (Screen* s : closing_)
            if (!s->isOpen()) s->discard();
        closing_.clear();
        if (pending_.empty()) break;
        Screen& next = screen(pending_);
        pending_.clear();
        doOpen(next);
    }
    closing_.clear();
}

void Desktop::start(std::string_view first) { open(first); }

void Desktop::open(std::string_view name) {
    if (ended_) return;
    Screen& s = screen(name);
    if (depth_ > 0) {
        pending_ = s.name();  // opened once the handler has unwound
        throw HandlerDone{};
    }
    doOpen(s);
}

void Desktop::doOpen(Screen& s) {
    if (s.isOpen()) return;  // one instance of each screen
    s.build();
    s.open_ = true;
    s.order_ = ++openSeq_;
    for (Control& c : s.controls_)
        if (c.kind() == Kind::Timer && c.enabled()) c.restartPeriod();
    open_.push_back(&s);
    if (s.load_) call(s.load_);
    if (s.isOpen()) host_->screenOpened(s);
    if (depth_ == 0) settle();
}

void Desktop::close(Screen& s) {
    if (!s.isOpen()) return;
    s.open_ = false;
    open_.erase(std::remove(open_.begin(), open_.end(), &s), open_.end());
    if (pressScreen_ == &s) pressScreen_ = nullptr, pressed_ = -1;
    host_->screenClosed(s);
    if (depth_ > 0)
        closing_.push_back(&s);
    else
        s.discard();
}

void Desktop::lastWords() {
    if (ended_ || ending_) return;
    ending_ = true;
    for (Screen* s : std::vector<Screen*>(open_))
        if (s->isOpen() && s->end_) call(s->end_);
}

void Desktop::end() {
    if (ended_ || ending_) return;
    lastWords();
    while (!open_.empty()) close(*open_.back());
    ended_ = true;
    pending_.clear();
    host_->quit();
    if (depth_ > 0) throw HandlerDone{};
}

void Desktop::moveWindow(Screen& s) {
    if (s.isOpen() && top() == &s) host_->beginWindowMove(s);
}

std::optional<Millis> Desktop::nextDue() const {
    std::optional<Millis> best;
    for (const Screen* s : open_)
        for (int id : s->timerIds_) {
            const Control& c = s->control(id);
            if (c.ticking() && (!best || c.due_ < *best)) best = c.due_;
        }
    return best;
}

void Desktop::advanceTo(Millis t) {
    if (ended_) return;
    now_ = std::max(now_, t);
    t = now_;
    ++call_;
    for (;;) {
        Screen* bestScreen = nullptr;
        int bestId = -1;
        Millis bestDue = 0;
        for (Screen* s : open_)  // opening order: earlier screens first on ties
            for (int id : s->timerIds_) {
                const Control& c = s->control(id);
                if (!c.ticking() || c.due_ > t || c.call_ == call_) continue;
                if (bestId < 0 || c.due_ < bestDue) bestScreen = s, bestId = id, bestDue = c.due_;
            }
        if (bestId < 0 || ended_) return;
        Control& c = bestScreen->control(bestId);
        c.call_ = call_;
        const auto period = c.period_;
        const int opening = bestScreen->order_;
        const auto& tick = bestScreen->handlersOf(c).tick;
        if (tick) run(tick);
        // Closed by its handler (perhaps opened afresh): the old period is gone.
        if (ended_ || !bestScreen->isOpen() || bestScreen->order_ != opening) continue;
        Control& after = bestScreen->control(bestId);
        if (after.period_ != period || !after.ticking()) continue;  // the handler restarted or stopped it
        after.due_ += after.interval();
        if (after.due_ <= t) after.due_ += ((t - after.due_) / after.interval() + 1) * after.interval();
    }
}

Control* Desktop::hitTest(Screen& s, int x, int y) {
    // Controls outside the window (below a growing window's edge) are out of reach.
    if (!s.isOpen() || x < 0 || y < 0 || x >= s.width() || y >= s.height()) return nullptr;
    auto& cs = s.controls_;
    // Picture boxes, text boxes and web views cover every label, image and line.
    for (auto it = cs.rbegin(); it != cs.rend(); ++it) {
        Control& c = *it;
        if (!isWindowed(c.kind()) || !c.visible() || !c.bounds().contains(x, y)) continue;
        if (c.kind() == Kind::PictureBox)
            for (auto ch = cs.rbegin(); ch != cs.rend(); ++ch)
                if (ch->parentId() == c.id() && isPointable(ch->kind()) && ch->visible() &&
                    ch->bounds().contains(x, y))
                    return &*ch;
        return &c;
    }
    for (auto it = cs.rbegin(); it != cs.rend(); ++it) {
        Control& c = *it;
        if (isPointable(c.kind()) && c.parentId() < 0 && c.visible() && c.bounds().contains(x, y)) return &c;
    }
    return nullptr;
}

void Desktop::keyDown(int keyCode, bool shift) {
    Screen* s = top();
    if (!s) return;
    if (keyCode == key::escape) {
        closeRequest(*s);
        return;
    }
    if (!s->keyDown_) {
        navigate(*s, keyCode, shift);
        return;
    }
    if (s->focus_ < 0) run([&] { s->keyDown_(keyCode, shift); });
}

bool Desktop::canClick(const Screen& s, const Control& c) const {
    return top() == &s && &c.screen() == &s && s.clickable(c);
}

bool Desktop::click(Screen& s, Control& c) {
    if (!canClick(s, c)) return false;
    run(s.handlersOf(c).click);
    return true;
}

int Desktop::keyPress(int ch) {
    Screen* s = top();
    if (!s || s->focus_ < 0) return 0;
    Control& box = s->control(s->focus_);
    if (box.kind() != Kind::TextBox) return 0;
    const auto& h = s->handlersOf(box).keyPress;
    if (h) run([&] { h(ch); });
    return ch;
}

void Desktop::focusTextBox(Screen& s, Control& box) {
    if (top() != &s || box.kind() != Kind::TextBox) return;
    s.focus_ = box.id();
    if (s.mark_ >= 0) s.setMark(box.id());  // a shown mark follows the keys into the box
}

bool Desktop::closeRequest(Screen& s) {
    if (top() != &s) return false;
    for (Control& c : s.controls_) {
        if (!c.closes()) continue;
        const auto& h = s.handlersOf(c).click;
        if (!h) return false;
        pressScreen_ = nullptr, pressed_ = -1;  // a press under way ends with the screen
        run(h);
        return true;
    }
    return false;
}

void Desktop::mouseDown(Screen& s, int x, int y, int button, bool) {
    if (top() != &s) return;
    Control* c = hitTest(s, x, y);
    if (c && c->parentId() >= 0) s.focus_ = c->parentId();  // a click in a picture box gives it the keys
    if (c && (c->kind() == Kind::PictureBox || c->kind() == Kind::TextBox)) s.focus_ = c->id();
    if (button == 1) pressScreen_ = &s, pressed_ = c ? c->id() : -1;
}

void Desktop::mouseUp(Screen& s, int x, int y, int button, bool) {
    if (button != 1) return;
    const int pressed = pressScreen_ == &s ? pressed_ : -1;
    pressScreen_ = nullptr, pressed_ = -1;
    if (top() != &s || pressed < 0) return;
    Control* c = hitTest(s, x, y);
    if (!c || c->id() != pressed || !c->enabled() || !isPointable(c->kind())) return;
    const auto& h = s.handlersOf(*c).click;
    if (h) run(h);
}

void Desktop::mouseMove(Screen& s, int x, int y, int buttons, bool shift) {
    if (top() != &s) return;
    // While the left button is held the pressed control keeps the mouse; a press on
    // nothing (or on another window) gives it to no control, so a drag from the
    // background never turns into a window move on the way.
    Control* c = nullptr;
    if (!(buttons & 1))
        c = hitTest(s, x, y);
    else if (pressScreen_ == &s && pressed_ >= 0)
        c = &s.control(pressed_);
    if (!c || !c->enabled() || !c->shown() || !isPointable(c->kind())) return;
    const auto& h = s.handlersOf(*c).mouseMove;
    if (!h) return;
    const Rect r = c->bounds();
    const MouseArgs args{buttons, shift, x - r.left, y - r.top};
    run([&] { h(args); });
}

}  // namespace vl
