#include "qt/display.h"

#include <xcb/xcb.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace vl::qt {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The server's time now: the stamp of a property change on a window of our own.
std::optional<std::uint32_t> serverTime(xcb_connection_t* c) {
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_create_window(c, 0, w, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    std::optional<std::uint32_t> time;
    while (!time) {
        xcb_generic_event_t* e = xcb_wait_for_event(c);
        if (!e) break;  // the connection broke
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) time = reinterpret_cast<xcb_property_notify_event_t*>(e)->time;
        std::free(e);
    }
    xcb_destroy_window(c, w);
    xcb_flush(c);
    return time;
}

}  // namespace

std::optional<std::uint32_t> startupIdTime(const std::string& id) {
    const std::size_t at = id.rfind("_TIME");
    if (at == std::string::npos) return std::nullopt;
    const char* first = id.data() + at + 5;
    const char* last = id.data() + id.size();
    std::uint32_t time = 0;
    const auto [end, ec] = std::from_chars(first, last, time);
    if (ec != std::errc() || end == first) return std::nullopt;
    return time;
}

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
        if (xcb_connection_has_error(connection_) == 0) {
            launchTime_ = startupIdTime(env("DESKTOP_STARTUP_ID"));
            // Some launchers stamp "_TIME0", the protocol's "now": the server says what now is.
            if (!launchTime_ || *launchTime_ == 0) launchTime_ = serverTime(connection_);
            return;
        }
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
