// Where the 800 x 600 stage the screens were laid out on stands on the real desktop.
#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

namespace vl::qt {

inline constexpr int kStageWidth = 800;
inline constexpr int kStageHeight = 600;

// The stage's top-left corner in logical pixels: the player's choice, else the middle of
// the work area; on an axis where the stage does not fit, the work area's near edge.
QPoint stageOrigin(const QRect& workArea, std::optional<QPoint> chosen);
// The same on the primary screen's work area (the monitor less the panels on it).
QPoint stageOrigin(std::optional<QPoint> chosen);

}  // namespace vl::qt
