/*
 * Moves the keyboard mark over a screen's controls and clicks the marked one. markStops collects
 * the ids the mark may stand on and sorts them by top edge, then left edge. The stable sort keeps
 * table order for controls with the same corner. Desktop::navigate turns Tab, the arrows, Return
 * and Space into a step through that list, wrapping at both ends, and gives the keys to a text box
 * once the mark lands on it.
 */
#include "navigation.h"

#include <algorithm>

#include "desktop.h"
#include "key_codes.h"

namespace vl {

bool isCloseBox(const Control& c) { return c.closes() && c.caption().empty(); }

std::vector<int> markStops(const Screen& s) {
    std::vector<int> stops;
    for (const Control& c : s.controls()) {
        const bool box = c.kind() == Kind::TextBox && c.shown() && s.inView(c.bounds());
        if (box || (s.clickable(c) && !isCloseBox(c))) stops.push_back(c.id());
    }
    std::stable_sort(stops.begin(), stops.end(), [&](int a, int b) {
        const Rect ra = s.control(a).bounds(), rb = s.control(b).bounds();
        return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
    return stops;
}

void Desktop::navigate(Screen& s, int keyCode, bool shift) {
    const Control* focus = s.focus();
    const bool inBox = focus && focus->kind() == Kind::TextBox;
    if (focus && !inBox) return;  // a clicked picture box has the keys
    int step = 0;
    switch (keyCode) {
    case key::tab: step = shift ? -1 : 1; break;
    // In a text box the arrows give step 0, so navigate returns below with the mark unchanged;
    // only Tab moves out of the box.
    case key::left: case key::up: step = inBox ? 0 : -1; break;
    case key::right: case key::down: step = inBox ? 0 : 1; break;
    case key::enter: case key::space:
        if (!inBox && s.mark_ >= 0) click(s, s.control(s.mark_));
        return;
    default: return;
    }
    const std::vector<int> stops = markStops(s);
    if (step == 0 || stops.empty()) return;
    const auto at = std::find(stops.begin(), stops.end(), s.mark_);
    const int n = static_cast<int>(stops.size());
    // The first key marks the first stop, whichever way it points.
    const int next = at == stops.end() ? 0 : (static_cast<int>(at - stops.begin()) + step + n) % n;
    s.setMark(stops[static_cast<std::size_t>(next)]);
    const Control& marked = s.control(s.mark_);
    s.focus_ = marked.kind() == Kind::TextBox ? marked.id() : -1;  // a marked text box has the keys
}

}  // namespace vl
