// The free part of the primary monitor on X11, from what the window manager and the panels
// publish. Qt ignores the window manager's work area as soon as there is more than one
// monitor, which puts the stage under a panel.
#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

namespace vl::qt {

// A panel's reservation along the edges of the whole X screen, as _NET_WM_STRUT_PARTIAL
// gives it: the depth taken from each edge and the span along that edge it covers.
struct Strut {
    int left = 0, right = 0, top = 0, bottom = 0;
    int leftY0 = 0, leftY1 = -1, rightY0 = 0, rightY1 = -1;
    int topX0 = 0, topX1 = -1, bottomX0 = 0, bottomX1 = -1;
};

// From the twelve values of _NET_WM_STRUT_PARTIAL or the four of _NET_WM_STRUT (which
// span whole edges); nothing from any other count.
std::optional<Strut> strutOf(const std::vector<uint32_t>& values, QSize screen);

// What the desktop tells, in the X server's pixels.
struct DeskAreas {
    QSize screen;                      // the whole X screen
    QRect primary;                     // the primary monitor
    std::vector<QRect> monitorAreas;   // the window manager's work area of each monitor
    std::optional<QRect> workArea;     // its one work area of the whole screen
    std::vector<Strut> struts;         // the panels' own reservations
};

// The primary monitor less its panels: the window manager's area of that monitor where it
// gives one per monitor, else the monitor less the panels' struts where a panel publishes
// one (a whole-screen work area also shrinks for a panel on another monitor), else the
// whole-screen work area cut to the monitor.
QRect freeArea(const DeskAreas& desk);

// The same read from the X server Qt is connected to; nothing when Qt is not on X.
std::optional<QRect> x11FreeArea(const QRect& primary);

}  // namespace vl::qt
