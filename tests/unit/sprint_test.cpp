#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"

using vl::test::Harness;

namespace {

using Names = std::vector<std::string>;

char shown(Harness& h) { return h.caption("zevoruvi", "typ")[0]; }

// True when the front-most control at a point of the sprint window belongs to the result box.
bool underResultBox(Harness& h, int x, int y) {
    vl::Screen& s = h.screen("zevoruvi");
    const vl::Control* c = h.desk.hitTest(s, x, y);
    const int box = s.idOf("Picture1");
    return c && (c->id() == box || c->parentId() == box);
}

}  // namespace

TEST(Sprint, TheRankFollowsTheStrokeThresholdsAndTheScoreIsStored) {
    // 0-30 POOR, 31-89 GOOD, 90-149 GREAT, 150 and more WONDERFUL, which opens the credits at once;
    // the others keep the result box for 3 s, then the title menu.
    const struct {
        int strokes;
        const char* rank;
    } cases[] = {{0, "POOR"},   {30, "POOR"},   {31, "GOOD"},        {89, "GOOD"},
                 {90, "GREAT"}, {149, "GREAT"}, {150, "WONDERFUL"}, {151, "WONDERFUL"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strokes);
        Harness h;
        h.start("zevoruvi");
        h.advance(10);
        const char k = shown(h);
        for (int i = 0; i < c.strokes; ++i) h.key(k);  // all before the next refresh
        EXPECT_EQ(h.caption("zevoruvi", "dsu"), std::to_string(c.strokes));
        h.advance(59980);  // t = 59990
        EXPECT_EQ(h.caption("zevoruvi", "tim"), "1");
        EXPECT_FALSE(h.c("zevoruvi", "Picture1").visible());
        EXPECT_FALSE(h.dir.exists("hitscore.vrln"));

        h.advance(10);  // t = 60000: the 60th second
        EXPECT_EQ(h.dir.read("hitscore.vrln"), std::to_string(50 * c.strokes) + "\r\n");
        if (std::string(c.rank) == "WONDERFUL") {
            EXPECT_EQ(h.openNames(), Names{"ending"});
            continue;
        }
        EXPECT_TRUE(h.c("zevoruvi", "Picture1").visible());
        EXPECT_EQ(h.caption("zevoruvi", "Label8"), " \"" + std::to_string(c.strokes) + "\"回 ");
        EXPECT_EQ(h.caption("zevoruvi", "Label9"), c.rank);
        h.advance(2999);
        EXPECT_EQ(h.openNames(), Names{"zevoruvi"});
        h.advance(1);
        EXPECT_EQ(h.openNames(), Names{"main"});
        EXPECT_EQ(h.host.logged("open ending"), Names{});
    }
}

TEST(Sprint, AScriptedTypistRunsSixtySecondsAndTheFileHoldsFiftyTimesTheStrokes) {
    // A strike scores 50 and one stroke; wrong keys cost nothing; the run ends at 60 s exactly,
    // once, and keys during the result change nothing.
    Harness h;
    h.start("zevoruvi");
    int typed = 0;
    for (int t = 0; t < 59500; t += 500) {
        h.advance(500);
        const char k = shown(h);
        h.key(k == 'Z' ? 'A' : k + 1);  // a wrong key first
        h.key(k);
        ++typed;
        EXPECT_EQ(h.caption("zevoruvi", "dsu"), std::to_string(typed));
    }
    EXPECT_EQ(typed, 119);
    h.advance(499);  // t = 59999
    EXPECT_EQ(h.caption("zevoruvi", "tim"), "1");
    EXPECT_FALSE(h.c("zevoruvi", "Picture1").visible());
    h.advance(1);
    EXPECT_TRUE(h.c("zevoruvi", "Picture1").visible());
    EXPECT_EQ(h.caption("zevoruvi", "scr"), "5950");
    EXPECT_EQ(h.caption("zevoruvi", "Label9"), "GREAT");
    EXPECT_EQ(h.dir.read("hitscore.vrln"), "5950\r\n");

    // Typing on during the result: nothing moves, nothing is stored again.
    h.dir.write("hitscore.vrln", "1\r\n");
    for (int i = 0; i < 29; ++i) {
        h.advance(100);
        h.key(shown(h));
    }
    EXPECT_EQ(h.caption("zevoruvi", "scr"), "5950");
    EXPECT_EQ(h.caption("zevoruvi", "dsu"), "119");
    EXPECT_EQ(h.caption("zevoruvi", "tim"), "0");
    EXPECT_EQ(h.dir.read("hitscore.vrln"), "1\r\n");
    h.advance(100);  // t = 63000
    EXPECT_EQ(h.openNames(), Names{"main"});
}

TEST(Sprint, TheClockLabelAndTheCountdownTickEachSecondUntilTheEnd) {
    // The clock is empty until the first tick, then the time of day; both stop when the run ends.
    Harness h;
    h.host.clock = "09:00:00";
    h.start("zevoruvi");
    EXPECT_EQ(h.caption("zevoruvi", "Label4"), "");
    EXPECT_EQ(h.caption("zevoruvi", "tim"), "60");
    h.advance(999);
    EXPECT_EQ(h.caption("zevoruvi", "Label4"), "");
    h.advance(1);
    EXPECT_EQ(h.caption("zevoruvi", "Label4"), "09:00:00");
    EXPECT_EQ(h.caption("zevoruvi", "tim"), "59");
    h.host.clock = "09:00:01";
    h.advance(1000);
    EXPECT_EQ(h.caption("zevoruvi", "Label4"), "09:00:01");
    EXPECT_EQ(h.caption("zevoruvi", "tim"), "58");
    h.host.clock = "09:00:59";
    h.advance(58000);
    EXPECT_EQ(h.caption("zevoruvi", "tim"), "0");
    EXPECT_EQ(h.caption("zevoruvi", "Label4"), "09:00:59");
    h.host.clock = "09:01:00";
    h.advance(2000);
    EXPECT_EQ(h.caption("zevoruvi", "tim"), "0");
    EXPECT_EQ(h.caption("zevoruvi", "Label4"), "09:00:59");
}

TEST(Sprint, TheResultBoxCoversTheLowerLetterTheScoreAndTheTopOfTheTimeButNotTheStrokes) {
    // A picture box covers what it overlaps; the strokes row stays in view.
    Harness h;
    h.start("zevoruvi");
    EXPECT_EQ(h.desk.hitTest(h.screen("zevoruvi"), 1000, 600)->name(), "Label2");  // the prompt over the letter
    h.advance(60000);
    ASSERT_TRUE(h.c("zevoruvi", "Picture1").visible());
    const struct {
        const char* what;
        int x, y;
        bool covered;
    } points[] = {
        {"top of the letter", 1600, 800, false},
        {"lower letter", 1600, 1800, true},
        {"score", 2500, 2280, true},
        {"score title", 400, 2280, true},
        {"top of the time", 2500, 2700, true},
        {"bottom of the time", 2500, 2850, false},
        {"strokes", 2500, 3240, false},
        {"strokes title", 400, 3240, false},
    };
    for (const auto& p : points) EXPECT_EQ(underResultBox(h, p.x, p.y), p.covered) << p.what;
    EXPECT_EQ(h.desk.hitTest(h.screen("zevoruvi"), 2500, 3240)->name(), "dsu");
}

TEST(Sprint, OpeningSeedsAndDrawsAndTheCloseBoxLeavesTheScoreFileAlone) {
    // Load: shared background, seed, first draw. Closing mid-run goes to the title menu, storing nothing.
    Harness h;
    h.dir.write("hitscore.vrln", "6000\r\n");
    h.desk.sharedPicture = h.dir.file("fback.jpg");
    h.host.draws = {2.5 / 26};
    h.start("zevoruvi");
    EXPECT_EQ(h.screen("zevoruvi").picture(), h.dir.file("fback.jpg"));
    EXPECT_EQ(h.host.randomizeCount, 1);
    h.advance(10);
    EXPECT_EQ(shown(h), 'C');
    h.keys("CCC");
    EXPECT_EQ(h.caption("zevoruvi", "scr"), "150");

    h.drag("zevoruvi", "Label1");
    EXPECT_EQ(h.host.logged("move "), Names{"move zevoruvi"});
    h.click("zevoruvi", "close");
    EXPECT_EQ(h.openNames(), Names{"main"});
    h.advance(70000);
    EXPECT_EQ(h.dir.read("hitscore.vrln"), "6000\r\n");
}
