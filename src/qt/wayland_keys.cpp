/*
 * Reads the compositor's keymap over a Wayland connection of its own and keeps it compiled for
 * layout lookups. The listener tables hand registry, seat and keyboard events to the
 * WaylandLayouts passed as their data; of the keyboard's events only the keymap is used. The
 * constructor makes three roundtrips so that the seat, its keyboard and the first keymap arrive
 * before it returns. After that, a socket notifier dispatches later events, such as a new keymap,
 * from Qt's event loop.
 */
#include "qt/wayland_keys.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cstring>

namespace vl::qt {

namespace {

void capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
    static_cast<WaylandLayouts*>(data)->seatCapabilities(seat, caps);
}
void seatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeat{capabilities, seatName};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto* self = static_cast<WaylandLayouts*>(data);
    // Only the first seat is bound; every later global, another seat included, is ignored.
    if (self->seat || std::strcmp(interface, wl_seat_interface.name) != 0) return;
    // Binds at most version 4: an offer of 7 binds 4, and an offer of 3 binds 3.
    self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 4u)));
    wl_seat_add_listener(self->seat, &kSeat, self);
}
void globalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry{global, globalRemove};

void keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    static_cast<WaylandLayouts*>(data)->keymap(format, fd, size);
}
void enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void repeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboard{keymap, enter, leave, key, modifiers, repeat};

}  // namespace

WaylandLayouts::WaylandLayouts() {
    display_ = wl_display_connect(nullptr);
    if (!display_) return;
    context_ = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (context_) xkb_context_set_log_level(context_, XKB_LOG_LEVEL_CRITICAL);  // the desktop's keymap, not ours to judge
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistry, this);
    // The seat, its keyboard, its keymap: three answers, read before the first key.
    for (int i = 0; i < 3; ++i) wl_display_roundtrip(display_);
    auto* events = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read, this);
    connect(events, &QSocketNotifier::activated, this, [this, events] {
        // After a failed dispatch the socket is no longer watched, so the notifier does not fire
        // again for a dead connection.
        if (wl_display_dispatch(display_) < 0) events->setEnabled(false);  // the compositor went
    });
}

WaylandLayouts::~WaylandLayouts() {
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
    if (display_) wl_display_disconnect(display_);
}

void WaylandLayouts::seatCapabilities(wl_seat* s, std::uint32_t caps) {
    // A later capabilities event, once a keyboard is held, adds no second keyboard or listener.
    if (keyboard_ || !(caps & WL_SEAT_CAPABILITY_KEYBOARD)) return;
    keyboard_ = wl_seat_get_keyboard(s);
    wl_keyboard_add_listener(keyboard_, &kKeyboard, this);
}

void WaylandLayouts::keymap(std::uint32_t format, int fd, std::uint32_t size) {
    // The fd is mapped only for the XKB text format and with a context; it is closed in every
    // case, since the event hands it over.
    void* text = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && context_
                     ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)
                     : MAP_FAILED;
    ::close(fd);
    if (text == MAP_FAILED) return;
    const auto* chars = static_cast<const char*>(text);
    // strnlen keeps the length within the mapping and stops at a terminating NUL, if there is one.
    xkb_keymap* map = xkb_keymap_new_from_buffer(context_, chars, strnlen(chars, size), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                 XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!map) return;
    // A failed compile keeps the previous keymap and its LetterKeys; a success replaces both.
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = map;
    letters_.emplace(map);
}

// Looks through each layout's first two levels, comparing lowercased symbols, and returns the
// first layout that matches. Example: `a` found at level 1 of layout 2 gives 2. With no keymap or
// no match it returns 0.
xkb_layout_index_t WaylandLayouts::layoutOf(xkb_keycode_t key, xkb_keysym_t sym) const {
    if (!keymap_) return 0;
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_, key);
    for (xkb_layout_index_t l = 0; l < layouts; ++l)
        for (xkb_level_index_t level = 0; level < 2; ++level) {
            const xkb_keysym_t* syms = nullptr;
            const int n = xkb_keymap_key_get_syms_by_level(keymap_, key, l, level, &syms);
            for (int i = 0; i < n; ++i)
                if (xkb_keysym_to_lower(syms[i]) == xkb_keysym_to_lower(sym)) return l;
        }
    return 0;
}

}  // namespace vl::qt
