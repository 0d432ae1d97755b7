/*
 * Holds a screen's design, the controls built from it for each opening, and the handlers wired by
 * control name. The constructor maps names to design rows once. build makes fresh controls with
 * translated texts on every open, and discard drops them on close, while handlers and subclass
 * members persist. Setters record what changed as damage, which the host collects and clears with
 * takeDamage.
 */
#include "screen.h"

#include <stdexcept>

#include "desktop.h"
#include "texts.h"

namespace vl {

Screen::Screen(Desktop& desktop, Design design) : desktop_(&desktop), design_(std::move(design)) {
    const auto& rows = design_.controls;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        // try_emplace keeps the first row of a name, so later members of a control array map to
        // it: rows A, B, A give firstRow_ 0, 1, 0.
        auto [it, fresh] = ids_.try_emplace(rows[static_cast<std::size_t>(i)].name, i);
        firstRow_.push_back(it->second);
        if (rows[static_cast<std::size_t>(i)].kind == Kind::Timer) timerIds_.push_back(i);
    }
    // One handler slot per design row, indexed by idOf's result; only an array's first row is ever
    // filled.
    handlers_.resize(rows.size());
    height_ = design_.form.height;
}

Screen::~Screen() = default;

int Screen::idOf(std::string_view name) const {
    auto it = ids_.find(std::string(name));
    if (it == ids_.end()) throw std::out_of_range("no control " + std::string(name) + " on " + this->name());
    return it->second;
}

Control& Screen::operator[](std::string_view name) {
    const int id = idOf(name);
    // idOf answers from the design even while controls_ is empty after discard or before build, so
    // a name on a closed screen throws here instead of indexing past the end.
    if (id >= static_cast<int>(controls_.size()))
        throw std::logic_error("control " + std::string(name) + " of closed screen " + this->name());
    return control(id);
}

void Screen::build() {
    height_ = design_.form.height;
    picture_.clear();
    focus_ = -1;
    mark_ = -1;
    controls_.clear();
    controls_.reserve(design_.controls.size());
    for (int i = 0; i < static_cast<int>(design_.controls.size()); ++i) {
        // The designs' texts in the player's language; a text box's text is the player's own.
        ControlSpec row = design_.controls[static_cast<std::size_t>(i)];
        // Text box captions stay as designed, but their tips are still translated.
        if (row.kind != Kind::TextBox) row.caption = text(row.caption);
        row.tip = text(row.tip);
        controls_.emplace_back(*this, row, i);
    }
    // Rects from a previous opening are dropped; a new opening repaints the whole window.
    damage_ = {};
    damage_.all = true;
}

void Screen::discard() {
    // The desktop keeps the old controls alive until the running handler returns.
    controls_.clear();
    // Focus and mark are ids into the cleared vector, so they must be reset or focus() would index
    // past its end.
    focus_ = -1;
    mark_ = -1;
}

void Screen::setHeight(int h) {
    if (h == height_) return;
    height_ = h;
    damage_.all = true;
}

void Screen::setPicture(std::string_view path) {
    if (picture_ == path) return;
    picture_ = path;
    damage_.all = true;
}

bool Screen::hasClick(const Control& c) const {
    // The handler is found through the control's first row, so every member of an array with a
    // Click handler counts.
    return (c.kind() == Kind::Label || c.kind() == Kind::Image) && handlersOf(c).click != nullptr;
}

bool Screen::clickable(const Control& c) const {
    return open_ && hasClick(c) && c.shown() && c.enabled() && inView(c.bounds());
}

bool Screen::inView(const Rect& r) const {
    // Any overlap with the window is enough: a rect with left -100 and width 150 reaches x 50, so
    // it is in view.
    return !r.empty() && r.right() > 0 && r.bottom() > 0 && r.left < width() && r.top < height();
}

// The host draws the mark a little outside the control: repaint that much.
void Screen::setMark(int id) {
    if (id == mark_) return;
    // Four pixels, 60 twips.
    constexpr int margin = 4 * kTwipsPerPixel;
    auto around = [&](int at) {
        if (at < 0 || at >= static_cast<int>(controls_.size())) return;
        const Rect r = control(at).bounds();
        damage({r.left - margin, r.top - margin, r.width + 2 * margin, r.height + 2 * margin});
    };
    // Both the old and the new mark's areas are repainted; around skips -1 and ids past the
    // current controls.
    around(mark_);
    mark_ = id;
    around(mark_);
}

void Screen::close() { desktop_->close(*this); }

void Screen::announce(const std::string& text, Politeness politeness) {
    desktop_->host().announce(*this, text, politeness);
}

// Captions trimmed and one space apart. Quotes frame a number for the eye only: a
// screen reader would say them aloud.
std::string Screen::spoken(std::initializer_list<std::string_view> labels) {
    std::string out;
    for (std::string_view name : labels) {
        std::string caption = (*this)[name].caption();
        // Quotes are removed before trimming, so a caption of only quotes and spaces is skipped
        // and adds no separating space.
        std::erase(caption, '"');
        const auto first = caption.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        if (!out.empty()) out += ' ';
        // For "  12 " first is 2 and the last non-space is 3, so the length is 2 and "12" is
        // added.
        out += caption.substr(first, caption.find_last_not_of(' ') - first + 1);
    }
    return out;
}
void Screen::open(std::string_view name) { desktop_->open(name); }
void Screen::moveWindow() { desktop_->moveWindow(*this); }

Damage Screen::takeDamage() {
    // The member is reset after the move, so the next collection starts empty.
    Damage d = std::move(damage_);
    damage_ = {};
    return d;
}

void Screen::damage(const Rect& r) {
    // Nothing is recorded on a closed screen, for an empty rect, or while a full repaint is
    // already pending.
    if (!open_ || damage_.all || r.empty()) return;
    damage_.rects.push_back(r);
}

Screen::Handlers& Screen::handlersOf(std::string_view ctl) {
    return handlers_[static_cast<std::size_t>(idOf(ctl))];
}

void Screen::onClick(std::string_view ctl, std::function<void()> f) { handlersOf(ctl).click = std::move(f); }
void Screen::onMouseMove(std::string_view ctl, std::function<void(const MouseArgs&)> f) {
    handlersOf(ctl).mouseMove = std::move(f);
}
void Screen::onTimer(std::string_view ctl, std::function<void()> f) { handlersOf(ctl).tick = std::move(f); }
void Screen::onKeyPress(std::string_view ctl, std::function<void(int&)> f) { handlersOf(ctl).keyPress = std::move(f); }

void Screen::dragWindowBy(std::string_view ctl) {
    onMouseMove(ctl, [this](const MouseArgs& m) {
        if (m.left()) moveWindow();
    });
}

}  // namespace vl
