// A screen a test designs itself: any design table, handlers wired from the test.
#pragma once

#include <string>
#include <utility>

#include "runtime/desktop.h"
#include "runtime/screen.h"

namespace vl::test {

class Probe : public Screen {
public:
    Probe(Desktop& d, Design design) : Screen(d, std::move(design)) {}
    using Screen::dragWindowBy;
    using Screen::onClick;
    using Screen::onKeyDown;
    using Screen::onKeyPress;
    using Screen::onLoad;
    using Screen::onMouseMove;
    using Screen::onTimer;

    // A variable of the screen's own: survives closing, as screen members do.
    int visits = 0;
    std::string note;
};

// A plain window for a test screen: 600 x 400 pixels at the desktop's corner.
inline FormSpec window(std::string name) { return {std::move(name), 0, 0, 9000, 6000, kFace}; }

}  // namespace vl::test
