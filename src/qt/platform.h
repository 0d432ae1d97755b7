// The window system the game runs on, chosen before Qt starts.
#pragma once

namespace vl::qt {

// In a Wayland session that also offers an X display (XWayland), runs the game on X,
// where each screen is a window of the desktop as everywhere else; unless the player
// named a Qt platform (QT_QPA_PLATFORM or -platform). On Wayland alone the screens share
// one window (see wayland_stage.h). Sets this process's own environment.
void choosePlatform(int argc, char** argv);

}  // namespace vl::qt
