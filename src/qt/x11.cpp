#include "qt/x11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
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

// Both states at once, from the window's own _NET_WM_STATE minus or plus the skip pair.
void rewriteStates(xcb_connection_t* c, xcb_window_t w, bool listed) {
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skip[] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    std::vector<xcb_atom_t> atoms;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (r && r->format == 32) {
        const auto* have = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
            if (have[i] != skip[0] && have[i] != skip[1]) atoms.push_back(have[i]);
    }
    std::free(r);
    if (!listed) atoms.insert(atoms.end(), std::begin(skip), std::end(skip));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(atoms.size()),
                        atoms.data());
}

}  // namespace

void setListed(QWidget& window, bool listed) {
    xcb_connection_t* c = connection();
    if (!c) return;
    const auto w = static_cast<xcb_window_t>(window.winId());
    if (!window.isVisible()) {
        rewriteStates(c, w, listed);  // Qt adds its own states to these when it maps it
        return;
    }
    // A managed window's states belong to the window manager: ask it.
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = atom(c, "_NET_WM_STATE");
    e.data.data32[0] = listed ? 0 : 1;  // remove, add
    e.data.data32[1] = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    e.data.data32[2] = atom(c, "_NET_WM_STATE_SKIP_PAGER");
    e.data.data32[3] = 1;  // a normal application
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(c);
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

}  // namespace vl::qt::x11
