#include "qt/platform.h"

#include <cstdlib>
#include <cstring>

namespace vl::qt {

namespace {

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool platformArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    return false;
}

}  // namespace

void choosePlatform(int argc, char** argv) {
    if (set("QT_QPA_PLATFORM") || platformArgument(argc, argv)) return;
    if (!set("WAYLAND_DISPLAY")) return;
    // Without an X display, Wayland itself, whatever Qt would guess from the session.
    setenv("QT_QPA_PLATFORM", set("DISPLAY") ? "xcb" : "wayland", 1);
}

}  // namespace vl::qt
