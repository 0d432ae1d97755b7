// Where the stage stands on a work area: in the middle, at the near edge on an axis
// where it does not fit, or where the player put it.
#include <gtest/gtest.h>

#include "qt/stage.h"

namespace vl::qt {
namespace {

TEST(StageOrigin, CentresInTheWorkAreaAndKeepsToItsEdgeWhereTooSmall) {
    struct Case {
        QRect area;
        QPoint origin;
    };
    const Case cases[] = {
        {{0, 0, 800, 600}, {0, 0}},          // the desktop the designs were drawn on
        {{0, 0, 1920, 1080}, {560, 240}},
        {{0, 40, 1024, 728}, {112, 104}},    // below a 40-pixel panel
        {{48, 0, 976, 768}, {136, 84}},      // right of a side panel
        {{0, 0, 640, 480}, {0, 0}},          // smaller: the corner
        {{0, 30, 1280, 500}, {240, 30}},     // too low only: centred across, at the top
        {{1920, 0, 1024, 768}, {2032, 84}},  // a primary screen right of another
    };
    for (const Case& c : cases) EXPECT_EQ(stageOrigin(c.area, std::nullopt), c.origin) << c.area.x() << "," << c.area.y();
}

TEST(StageOrigin, ThePlayersOriginWinsWhereverItIs) {
    EXPECT_EQ(stageOrigin(QRect(0, 40, 1920, 1040), QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(stageOrigin(QRect(0, 0, 640, 480), QPoint(-20, 700)), QPoint(-20, 700));
}

}  // namespace
}  // namespace vl::qt
