// The window system the game runs on, chosen before Qt starts.
#pragma once

namespace vl::qt {

// In a Wayland session that also offers an X display (XWayland), runs the game on X,
// where its windows can stand at their places; unless the player named a Qt platform
// (QT_QPA_PLATFORM or -platform). Sets this process's own environment.
void choosePlatform(int argc, char** argv);
// Once Qt runs: on Wayland, says on standard error why the windows may stand elsewhere.
void noteWaylandLayout();

}  // namespace vl::qt
