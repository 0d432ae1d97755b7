/*
 * Keeps one control's live state over a copy of its design row, and tells the screen which area to
 * redraw when that state changes. Position setters damage both the old and the new bounds. Timers
 * keep a due time and a period counter that the desktop reads. Charts and web views are attached
 * only when asked for. Label captions are read and written as 64-bit integers that saturate at the
 * ends of the range.
 */
#include "control.h"

#include <algorithm>
#include <limits>

#include "desktop.h"
#include "host.h"
#include "screen.h"

namespace vl {

Control::Control(Screen& screen, const ControlSpec& row, int id) : screen_(&screen), s_(row), id_(id) {
    // The parent is looked up by name once; shown() and bounds() use the stored id afterwards.
    if (!s_.parent.empty()) parent_ = screen.idOf(s_.parent);
}

Control::~Control() = default;
Control::Control(Control&&) noexcept = default;

bool Control::shown() const {
    if (!s_.visible) return false;
    // Only one level is checked: the parent's own visible flag, not its shown().
    return parent_ < 0 || screen_->control(parent_).visible();
}

void Control::damage() const {
    if (screen_->isOpen() && shown()) screen_->damage(bounds());
}

void Control::setCaption(std::string_view text) {
    if (s_.caption == text) return;
    s_.caption = text;
    damage();
}

// A text box marks the screen's text as changed rather than damaging this control's area.
void Control::setText(std::string_view text) {
    if (s_.caption == text) return;
    s_.caption = text;
    screen_->damageText();
}

void Control::setLeft(int v) {
    if (s_.left == v) return;
    // The area is damaged before and after the write, so both the area left and the area entered
    // are redrawn.
    damage();
    s_.left = v;
    damage();
}

void Control::setTop(int v) {
    if (s_.top == v) return;
    damage();
    s_.top = v;
    damage();
}

void Control::setX2(int v) {
    if (s_.x2 == v) return;
    damage();
    s_.x2 = v;
    damage();
}

void Control::setVisible(bool v) {
    if (s_.visible == v) return;
    // On hiding, damage runs while the control is still shown; the call after the write then does
    // nothing because shown() is false.
    if (s_.visible) damage();
    s_.visible = v;
    damage();
    if (s_.kind == Kind::PictureBox || s_.kind == Kind::TextBox || s_.kind == Kind::WebBrowser)
        screen_->damageWidgets();
}

void Control::setEnabled(bool v) {
    if (s_.enabled == v) return;
    s_.enabled = v;
    // A timer draws nothing, so it is not damaged; disabling leaves due_ as it was, and ticking()
    // turns false.
    if (s_.kind == Kind::Timer) {
        if (v) restartPeriod();
        return;
    }
    damage();
}

void Control::setInterval(int ms) {
    // A zero interval keeps ticking() false even on an enabled timer.
    if (ms < 0) ms = 0;
    s_.interval = ms;
    if (s_.enabled) restartPeriod();
}

void Control::restartPeriod() {
    due_ = screen_->desktop().now() + s_.interval;
    // The desktop compares period_ before and after a tick to tell whether the handler restarted
    // the timer.
    ++period_;
}

void Control::setPicture(std::string_view name) {
    if (s_.picture == name) return;
    s_.picture = name;
    damage();
}

const ChartData& Control::chart() const {
    static const ChartData none;
    return chart_ ? *chart_ : none;
}

void Control::setChart(std::shared_ptr<const ChartData> data) {
    if (chart_ == data) return;
    chart_ = std::move(data);
    damage();
}

WebView& Control::web() {
    if (!web_) web_ = screen_->desktop().host().createWebView(*screen_, *this);
    return *web_;
}

Rect Control::bounds() const {
    Rect r;
    if (s_.kind == Kind::Line) {
        // Thick lines spread half their width either side; one extra pixel for rounding.
        const int pad = (s_.lineWidth + 2) * kTwipsPerPixel / 2 + kTwipsPerPixel;
        const int l = std::min(s_.x1, s_.x2), t = std::min(s_.y1, s_.y2);
        r = {l - pad, t - pad, std::abs(s_.x2 - s_.x1) + 2 * pad, std::abs(s_.y2 - s_.y1) + 2 * pad};
    } else {
        r = {s_.left, s_.top, s_.width, s_.height};
    }
    // Only the direct parent's offset is added.
    if (parent_ >= 0) {
        const Control& p = screen_->control(parent_);
        r.left += p.left();
        r.top += p.top();
    }
    return r;
}

std::int64_t labelValue(std::string_view caption) {
    std::size_t i = 0;
    while (i < caption.size() && (caption[i] == ' ' || caption[i] == '\t')) ++i;
    bool negative = false;
    if (i < caption.size() && (caption[i] == '-' || caption[i] == '+')) negative = caption[i++] == '-';
    // Saturate at the ends of the range; the negative end is one further out.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t n = 0;
    for (; i < caption.size() && caption[i] >= '0' && caption[i] <= '9'; ++i) {
        const unsigned d = static_cast<unsigned>(caption[i] - '0');
        // This is n*10+d > limit without overflow; for example, with limit 9223372036854775807, n
        // 922337203685477580 and d 8, (limit-8)/10 is 922337203685477579, so n saturates.
        n = n > (limit - d) / 10 ? limit : n * 10 + d;
    }
    if (!negative) return static_cast<std::int64_t>(n);
    // -limit does not fit in int64 when limit is 2^63, so that case returns min directly.
    return n == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(n);
}

void showNumber(Control& c, std::int64_t n) { c.setCaption(std::to_string(n)); }

}  // namespace vl
