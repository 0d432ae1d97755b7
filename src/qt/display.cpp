#include "qt/display.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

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
    // A server that resets when its last client leaves drops a connection that arrives in
    // that moment; the next one reaches the server as it comes back.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        connection_ = xcb_connect(name.c_str(), nullptr);
        if (xcb_connection_has_error(connection_) == 0) return;
        release();
    }
    problem_ = "cannot open the display '" + name + "'";
}

DisplayCheck::~DisplayCheck() { release(); }

void DisplayCheck::release() {
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
}

}  // namespace vl::qt
