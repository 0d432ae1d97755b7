// Pointer and keys into KWin through its fake input protocol, for the suites: one
// command a line on standard input, "ok" on standard output once KWin has it.
//
//   move <x> <y>            the pointer to that point of the desktop
//   button <code> <1|0>     a button (evdev code) pressed or released
//   key <code> <1|0>        a key (evdev code) pressed or released
//
// KWin lets only programs it knows use the protocol; the suite starts it with its checks off.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The protocol's requests as KWin 5.27 offers them (version 4): only those used here
// carry arguments that matter, but every request is named so the opcodes line up.
const wl_interface* const kNoTypes[4] = {};
const wl_message kRequests[] = {
    {"authenticate", "ss", const_cast<const wl_interface**>(kNoTypes)},
    {"pointer_motion", "ff", const_cast<const wl_interface**>(kNoTypes)},
    {"button", "uu", const_cast<const wl_interface**>(kNoTypes)},
    {"axis", "uf", const_cast<const wl_interface**>(kNoTypes)},
    {"touch_down", "2uff", const_cast<const wl_interface**>(kNoTypes)},
    {"touch_motion", "2uff", const_cast<const wl_interface**>(kNoTypes)},
    {"touch_up", "2u", const_cast<const wl_interface**>(kNoTypes)},
    {"touch_cancel", "2", const_cast<const wl_interface**>(kNoTypes)},
    {"touch_frame", "2", const_cast<const wl_interface**>(kNoTypes)},
    {"pointer_motion_absolute", "3ff", const_cast<const wl_interface**>(kNoTypes)},
    {"keyboard_key", "4uu", const_cast<const wl_interface**>(kNoTypes)},
};
const wl_interface kFakeInput = {"org_kde_kwin_fake_input", 4, 11, kRequests, 0, nullptr};
enum Opcode : uint32_t { Authenticate = 0, Button = 2, MotionAbsolute = 9, KeyboardKey = 10 };

wl_proxy* fake = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, kFakeInput.name) == 0 && version >= 4)
        fake = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kFakeInput, 4));
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {global, globalRemove};

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("fake_input: no Wayland display\n", stderr);
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, nullptr);
    wl_display_roundtrip(display);
    if (!fake) {
        std::fputs("fake_input: the compositor offers no fake input\n", stderr);
        return 1;
    }
    wl_proxy_marshal_flags(fake, Authenticate, nullptr, 4, 0, "vorlane2 suites", "input for the tests");
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        double x = 0, y = 0;
        unsigned code = 0, down = 0;
        if (std::sscanf(line, "move %lf %lf", &x, &y) == 2)
            wl_proxy_marshal_flags(fake, MotionAbsolute, nullptr, 4, 0, wl_fixed_from_double(x), wl_fixed_from_double(y));
        else if (std::sscanf(line, "button %u %u", &code, &down) == 2)
            wl_proxy_marshal_flags(fake, Button, nullptr, 4, 0, code, down);
        else if (std::sscanf(line, "key %u %u", &code, &down) == 2)
            wl_proxy_marshal_flags(fake, KeyboardKey, nullptr, 4, 0, code, down);
        else
            continue;
        if (wl_display_roundtrip(display) < 0) return 1;
        std::puts("ok");
        std::fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
