#include "qt/stage.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace vl::qt {

QPoint stageOrigin(const QRect& workArea, std::optional<QPoint> chosen) {
    if (chosen) return *chosen;
    return {workArea.x() + std::max(0, (workArea.width() - kStageWidth) / 2),
            workArea.y() + std::max(0, (workArea.height() - kStageHeight) / 2)};
}

QPoint stageOrigin(std::optional<QPoint> chosen) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return stageOrigin(screen ? screen->availableGeometry() : QRect(0, 0, kStageWidth, kStageHeight), chosen);
}

}  // namespace vl::qt
