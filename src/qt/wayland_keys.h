// The compositor's keymap on Wayland, so letter keys follow the same layout rule as on X.
// Qt's Wayland platform gives no way to its own keyboard before Qt 6.5: this reads the
// keymap through a connection of its own, which the compositor sends every client's
// keyboard, again whenever it changes.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <QObject>
#include <optional>

#include "qt/letter_keys.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_keyboard;

namespace vl::qt {

class WaylandLayouts : public QObject {
public:
    WaylandLayouts();  // nothing comes of it without a compositor
    ~WaylandLayouts() override;
    WaylandLayouts(const WaylandLayouts&) = delete;
    WaylandLayouts& operator=(const WaylandLayouts&) = delete;

    const LetterKeys* letters() const { return letters_ ? &*letters_ : nullptr; }
    // The layout a key typed `sym` under. The group in use is told only to the client with
    // the focus, which this connection never has; a letter key's symbol tells it as well.
    xkb_layout_index_t layoutOf(xkb_keycode_t key, xkb_keysym_t sym) const;

    // The compositor's answers (C callbacks).
    void seatCapabilities(wl_seat* seat, std::uint32_t caps);
    void keymap(std::uint32_t format, int fd, std::uint32_t size);
    wl_seat* seat = nullptr;

private:
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    std::optional<LetterKeys> letters_;
};

}  // namespace vl::qt
