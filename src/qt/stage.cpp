#include "qt/stage.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "qt/work_area.h"

namespace vl::qt {

namespace {

// The work area of the primary screen in Qt's logical pixels. On X it is read from the
// server in device pixels; Qt keeps a screen's corner where it is and scales from there.
QRect primaryWorkArea(const QScreen& screen) {
    const QRect logical = screen.geometry();
    const double ratio = screen.devicePixelRatio();
    const QPoint corner = logical.topLeft();
    const QRect device(corner, QSize(static_cast<int>(std::lround(logical.width() * ratio)),
                                     static_cast<int>(std::lround(logical.height() * ratio))));
    const std::optional<QRect> free = x11FreeArea(device);
    if (!free) return screen.availableGeometry();
    auto inward = [&](int v, int from, bool up) {
        const double scaled = (v - from) / ratio;
        return from + static_cast<int>(up ? std::ceil(scaled) : std::floor(scaled));
    };
    const int l = inward(free->left(), corner.x(), true), t = inward(free->top(), corner.y(), true);
    const int r = inward(free->right() + 1, corner.x(), false), b = inward(free->bottom() + 1, corner.y(), false);
    return QRect(l, t, r - l, b - t);
}

}  // namespace

QPoint stageOrigin(const QRect& workArea, std::optional<QPoint> chosen) {
    if (chosen) return *chosen;
    return {workArea.x() + std::max(0, (workArea.width() - kStageWidth) / 2),
            workArea.y() + std::max(0, (workArea.height() - kStageHeight) / 2)};
}

QPoint stageOrigin(std::optional<QPoint> chosen) {
    if (chosen) return *chosen;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return stageOrigin(screen ? primaryWorkArea(*screen) : QRect(0, 0, kStageWidth, kStageHeight), chosen);
}

}  // namespace vl::qt
