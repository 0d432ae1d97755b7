#include "qt/platform.h"

#include <QString>
#include <QtGlobal>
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

QtMessageHandler qtsOwn = nullptr;

// Qt says that the GL buffers it was told not to load did not load.
void quietAboutNoGl(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && (message.startsWith(QLatin1String("Failed to load client buffer integration")) ||
                                 message.startsWith(QLatin1String("Available client buffer integrations"))))
        return;
    qtsOwn(type, context, message);
}

}  // namespace

void choosePlatform(int argc, char** argv) {
    // Every screen is painted by the CPU into shared memory; on Wayland Qt would still load
    // the GL driver (with Mesa's, its compiler too) before the first window: tens of
    // milliseconds at start and megabytes kept for nothing. The web engine runs elsewhere.
    if (!set("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION")) {
        setenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none", 1);
        qtsOwn = qInstallMessageHandler(quietAboutNoGl);
    }
    if (set("QT_QPA_PLATFORM") || platformArgument(argc, argv)) return;
    if (!set("WAYLAND_DISPLAY")) return;
    // Without an X display, Wayland itself, whatever Qt would guess from the session.
    setenv("QT_QPA_PLATFORM", set("DISPLAY") ? "xcb" : "wayland", 1);
}

}  // namespace vl::qt
