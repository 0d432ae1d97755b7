#include "qt/x11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace vl::qt::x11 {

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    static std::map<std::string, xcb_atom_t> known;
    if (auto it = known.find(name); it != known.end()) return it->second;
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    if (a != XCB_ATOM_NONE) known[name] = a;
    return a;
}

xcb_window_t rootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// The window's own _NET_WM_STATE with `names` taken out, or put in when `on`.
void rewriteStates(xcb_connection_t* c, xcb_window_t w, std::initializer_list<const char*> names, bool on) {
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    std::vector<xcb_atom_t> mine;
    for (const char* n : names) mine.push_back(atom(c, n));
    std::vector<xcb_atom_t> atoms;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (r && r->format == 32) {
        const auto* have = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
            if (std::find(mine.begin(), mine.end(), have[i]) == mine.end()) atoms.push_back(have[i]);
    }
    std::free(r);
    if (on) atoms.insert(atoms.end(), mine.begin(), mine.end());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(atoms.size()),
                        atoms.data());
}

std::vector<uint32_t> values32(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    std::vector<uint32_t> out;
    if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr)) {
        if (r->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
    }
    return out;
}

std::vector<uint32_t> property(xcb_connection_t* c, xcb_window_t w, const char* name, xcb_atom_t type) {
    return values32(c, xcb_get_property(c, 0, w, atom(c, name), type, 0, 1024));
}

// An EWMH manager runs (its check window is alive) and handles `what`.
bool managerSupports(xcb_connection_t* c, const char* what) {
    const std::vector<uint32_t> check = property(c, rootOf(c), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (check.empty() || property(c, check[0], "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW) != check) return false;
    const std::vector<uint32_t> supported = property(c, rootOf(c), "_NET_SUPPORTED", XCB_ATOM_ATOM);
    return std::find(supported.begin(), supported.end(), atom(c, what)) != supported.end();
}

void askManager(xcb_connection_t* c, xcb_window_t w, const char* type, std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = atom(c, type);
    std::copy(data.begin(), data.end(), e.data.data32);
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

}  // namespace

void setListed(QWidget& window, bool listed) {
    xcb_connection_t* c = connection();
    if (!c) return;
    const auto w = static_cast<xcb_window_t>(window.winId());
    if (!window.isVisible()) {
        // Qt adds its own states to these when it maps it.
        rewriteStates(c, w, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}, !listed);
        return;
    }
    // A managed window's states belong to the window manager: ask it (remove or add, the
    // pair, from a normal application).
    askManager(c, w, "_NET_WM_STATE",
               {listed ? 0u : 1u, atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER"), 1u});
}

void setStackedOver(QWidget& window, QWidget* below) {
    xcb_connection_t* c = connection();
    if (!c) return;
    const auto w = static_cast<xcb_window_t>(window.winId());
    if (below) {
        const auto owner = static_cast<xcb_window_t>(below->winId());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
    } else {
        xcb_delete_property(c, w, XCB_ATOM_WM_TRANSIENT_FOR);
    }
}

void setBackgroundPixel(QWidget& window, std::uint32_t rgb) {
    xcb_connection_t* c = connection();
    if (!c) return;
    const uint32_t pixel = rgb & 0xFFFFFF;
    xcb_change_window_attributes(c, static_cast<xcb_window_t>(window.winId()), XCB_CW_BACK_PIXEL, &pixel);
}

namespace {

// The launch time, until one of the game's windows first has the keyboard.
std::optional<std::uint32_t> launchTime;

}  // namespace

void watchLaunch(std::optional<std::uint32_t> time) {
    if (!connection() || !time) return;
    launchTime = time;
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [](QWindow* w) {
        if (w) launchTime.reset();
    });
}

bool launching() { return launchTime.has_value(); }

bool requestActivation(QWidget& window) {
    xcb_connection_t* c = connection();
    if (!c || !managerSupports(c, "_NET_ACTIVE_WINDOW")) return false;
    const auto w = static_cast<xcb_window_t>(window.winId());
    // mutter brings a window with an owner that it activates onto the workspace in view,
    // and its owners with it, out of "all workspaces". There the window takes the keyboard
    // as it maps, by the time Qt gave it.
    if (!launchTime && desktopOf(window) == kAllDesktops) return true;
    std::optional<std::uint32_t> time = launchTime;
    if (!time) {
        // The time Qt gave the window as it mapped it, the one its own request would carry.
        const std::vector<uint32_t> timeWindow = property(c, w, "_NET_WM_USER_TIME_WINDOW", XCB_ATOM_WINDOW);
        const std::vector<uint32_t> given =
            property(c, timeWindow.empty() ? w : timeWindow[0], "_NET_WM_USER_TIME", XCB_ATOM_CARDINAL);
        if (!given.empty()) time = given[0];
    }
    const QWindow* focus = QGuiApplication::focusWindow();
    askManager(c, w, "_NET_ACTIVE_WINDOW",
               {1u, time.value_or(uint32_t{XCB_CURRENT_TIME}),
                focus ? static_cast<uint32_t>(focus->winId()) : uint32_t{XCB_NONE}});
    return true;
}

void passKeyboard(QWidget& window, std::uint32_t offeredAt) {
    xcb_connection_t* c = connection();
    if (!c) return;
    const auto w = static_cast<xcb_window_t>(window.winId());
    // Not through the manager's activation: mutter brings a window it activates onto the
    // workspace in view, out of "all workspaces", with its owners.
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    // Some managers keep the windows of other workspaces mapped (KWin).
    const std::vector<uint32_t> current = property(c, rootOf(c), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    const std::optional<std::uint32_t> on = desktopOf(window);
    if (!viewable || (!current.empty() && on && *on != kAllDesktops && *on != current[0])) return;
    // Unmapped meanwhile, the server refuses it: nothing to say.
    xcb_discard_reply(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, w, offeredAt).sequence);
    xcb_flush(c);
}

void setUrgent(QWidget& window, bool urgent) {
    xcb_connection_t* c = connection();
    if (!c) return;
    constexpr uint32_t kUrgency = 1u << 8;
    const auto w = static_cast<xcb_window_t>(window.winId());
    // Nine values: flags, input, initial state, icon pixmap, window, x, y, mask, group.
    std::vector<uint32_t> hints = property(c, w, "WM_HINTS", XCB_ATOM_WM_HINTS);
    hints.resize(9, 0);
    if (((hints[0] & kUrgency) != 0) == urgent) return;
    hints[0] = urgent ? hints[0] | kUrgency : hints[0] & ~kUrgency;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints.data());
    xcb_flush(c);
}

std::optional<std::uint32_t> desktopOf(QWidget& window) {
    xcb_connection_t* c = connection();
    if (!c) return std::nullopt;
    const std::vector<uint32_t> d =
        property(c, static_cast<xcb_window_t>(window.winId()), "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
    if (d.empty()) return std::nullopt;
    return d[0];
}

void setDesktop(QWidget& window, std::uint32_t desktop) {
    xcb_connection_t* c = connection();
    if (!c) return;
    const auto w = static_cast<xcb_window_t>(window.winId());
    if (window.isVisible())
        askManager(c, w, "_NET_WM_DESKTOP", {desktop, 1u});
    else {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &desktop);
        // Every workspace said twice: xfwm4 mapped a screen given the workspace alone on the
        // one in view most times under load (8 in 10), and the game then followed it there.
        rewriteStates(c, w, {"_NET_WM_STATE_STICKY"}, desktop == kAllDesktops);
    }
}

DesktopWatch::DesktopWatch(std::function<void(std::uint32_t)> moved) : moved_(std::move(moved)) {
    if (xcb_connection_t* c = connection()) {
        atom_ = atom(c, "_NET_WM_DESKTOP");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

DesktopWatch::~DesktopWatch() {
    if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool DesktopWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
    if (p->atom == atom_ && p->state == XCB_PROPERTY_NEW_VALUE) moved_(p->window);
    return false;
}

DestroyWatch::DestroyWatch(std::function<bool(std::uint32_t)> destroyed) : destroyed_(std::move(destroyed)) {
    if (connection()) QCoreApplication::instance()->installNativeEventFilter(this);
}

DestroyWatch::~DestroyWatch() {
    if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool DestroyWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    const int kind = ev->response_type & 0x7f;
    if (kind == 0) {  // an error: a request to a window someone else destroyed is expected
        auto* err = reinterpret_cast<xcb_generic_error_t*>(ev);
        return (err->error_code == XCB_WINDOW || err->error_code == XCB_DRAWABLE) && dead_.count(err->resource_id);
    }
    if (kind != XCB_DESTROY_NOTIFY) return false;
    auto* d = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
    if (d->event != d->window) return false;  // a child's, seen by its parent
    if (destroyed_(d->window)) dead_.insert(d->window);
    return false;
}

KeyboardOfferWatch::KeyboardOfferWatch(std::function<void(std::uint32_t, std::uint32_t)> offered)
    : offered_(std::move(offered)) {
    if (xcb_connection_t* c = connection()) {
        protocols_ = atom(c, "WM_PROTOCOLS");
        takeFocus_ = atom(c, "WM_TAKE_FOCUS");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

KeyboardOfferWatch::~KeyboardOfferWatch() {
    if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool KeyboardOfferWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    if ((ev->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
    if (m->format == 32 && m->type == protocols_ && m->data.data32[0] == takeFocus_)
        offered_(m->window, m->data.data32[1]);
    return false;  // Qt takes the offer's time from it too
}

}  // namespace vl::qt::x11
