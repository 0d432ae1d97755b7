#include "qt/display.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace vl::qt {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

DisplayCheck::DisplayCheck(const options::Options& opts) {
    const std::string platform = !opts.platform.empty() ? opts.platform : env("QT_QPA_PLATFORM");
    // Other window systems (wayland, offscreen, vnc ...) report for themselves; a Wayland
    // session may serve the game without X.
    if (!platform.empty() && platform.rfind("xcb", 0) != 0) return;
    if (platform.empty() && !env("WAYLAND_DISPLAY").empty()) return;
    const std::string name = !opts.display.empty() ? opts.display : env("DISPLAY");
    if (name.empty()) {
        problem_ = "no display: DISPLAY is not set; start the game from a desktop session";
        return;
    }
    connection_ = xcb_connect(name.c_str(), nullptr);
    if (xcb_connection_has_error(connection_) != 0) {
        release();
        problem_ = "cannot open the display '" + name + "'";
    }
}

DisplayCheck::~DisplayCheck() { release(); }

void DisplayCheck::release() {
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
}

}  // namespace vl::qt
