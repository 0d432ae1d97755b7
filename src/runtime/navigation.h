// Keyboard navigation: on a screen that does not take keys itself, the arrow keys
// and Tab move a mark over the controls a player can click, in reading order, and
// Return, Enter or Space click the marked one. Escape is the close box everywhere.
#pragma once

#include <vector>

#include "screen.h"

namespace vl {

// The empty framed square that closes a screen: Escape is its key, so the mark skips it.
bool isCloseBox(const Control& c);

// Where the mark can stand, in reading order (top to bottom, then left to right):
// every clickable control but the close box, and every text box in view.
std::vector<int> markStops(const Screen& s);

}  // namespace vl
