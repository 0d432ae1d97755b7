// Where the stage stands on a work area: in the middle, at the near edge on an axis
// where it does not fit, or where the player put it; the work area of the primary monitor.
#include <gtest/gtest.h>

#include "qt/stage.h"
#include "qt/work_area.h"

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

// Two 1024 x 768 monitors side by side, the primary on the right, as the X server reports them.
TEST(FreeArea, ThePrimaryMonitorLessThePanelsOnIt) {
    const QSize screen(2048, 768);
    const QRect primary(1024, 0, 1024, 768);
    auto strut = [&](std::vector<uint32_t> v) { return *strutOf(v, screen); };
    struct Case {
        const char* what;
        DeskAreas desk;
        QRect free;
    };
    const Case cases[] = {
        {"the window manager's area of each monitor",
         {screen, primary, {{0, 0, 1024, 768}, {1024, 32, 1024, 736}}, QRect(0, 0, 2048, 768), {}},
         {1024, 32, 1024, 736}},
        {"one area of the whole screen, cut to the monitor",
         {screen, primary, {}, QRect(0, 32, 2048, 736), {}}, {1024, 32, 1024, 736}},
        {"a whole-screen area that misses the monitor", {screen, primary, {}, QRect(0, 0, 1000, 768), {}}, primary},
        {"a whole-screen area lowered by a panel on the other monitor: its strut decides",
         {screen, primary, {}, QRect(0, 32, 2048, 736), {strut({0, 0, 32, 0, 0, 0, 0, 0, 0, 1023, 0, 0})}}, primary},
        {"a whole-screen area and the strut of a panel on the primary",
         {screen, primary, {}, QRect(0, 32, 2048, 736), {strut({0, 0, 32, 0, 0, 0, 0, 0, 1024, 2047, 0, 0})}},
         {1024, 32, 1024, 736}},
        {"no window manager: a panel at the top of the primary",
         {screen, primary, {}, {}, {strut({0, 0, 32, 0, 0, 0, 0, 0, 1024, 2047, 0, 0})}}, {1024, 32, 1024, 736}},
        {"a panel on the other monitor only",
         {screen, primary, {}, {}, {strut({0, 0, 32, 0, 0, 0, 0, 0, 0, 1023, 0, 0})}}, primary},
        {"a panel on the primary's left edge, counted from the screen's",
         {screen, primary, {}, {}, {strut({1072, 0, 0, 0, 0, 767, 0, 0, 0, 0, 0, 0})}}, {1072, 0, 976, 768}},
        {"an old-style strut spans the whole bottom edge",
         {screen, primary, {}, {}, {strut({0, 0, 0, 40})}}, {1024, 0, 1024, 728}},
        {"panels on two edges",
         {screen, primary, {}, {}, {strut({0, 0, 32, 0, 0, 0, 0, 0, 1024, 2047, 0, 0}), strut({0, 48, 0, 0, 0, 0, 0, 767, 0, 0, 0, 0})}},
         {1024, 32, 976, 736}},
        {"nothing published", {screen, primary, {}, {}, {}}, primary},
    };
    for (const Case& c : cases) EXPECT_EQ(freeArea(c.desk), c.free) << c.what;
    EXPECT_EQ(stageOrigin(freeArea(cases[0].desk), std::nullopt), QPoint(1136, 100));
}

TEST(FreeArea, AStrutOfAnyOtherLengthIsNoStrut) {
    EXPECT_FALSE(strutOf({}, QSize(800, 600)));
    EXPECT_FALSE(strutOf({0, 0, 32}, QSize(800, 600)));
    EXPECT_FALSE(strutOf(std::vector<uint32_t>(13, 0), QSize(800, 600)));
}

}  // namespace
}  // namespace vl::qt
