#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "support/harness.h"

using vl::test::Harness;

namespace {

const std::array<const char*, 3> kLetter{"typ1", "typ2", "typ3"};
const std::array<const char*, 3> kMove{"Timer2", "Timer3", "Timer4"};

int leftOf(Harness& h, const char* ctl) { return h.c("vlns", ctl).left(); }
// Presses the key of the letter a lane shows, as a player reading the screen would.
void strikeLane(Harness& h, int k) { h.key(h.caption("vlns", kLetter[static_cast<std::size_t>(k)])[0]); }
void setCaption(Harness& h, const char* ctl, const std::string& text) { h.c("vlns", ctl).setCaption(text); }

}  // namespace

TEST(Lanes, ALoneLetterReachesTheEndAfter28TicksCostsOneMissAndComesBackTheSame) {
    // 28 moves of 200 from 6000 reach 400; the miss sends back the same letter, not a new draw.
    Harness h;
    h.start("vlns");
    h.host.draws = {0.55};  // floor(0.55 * 10) + 1 = 6: "Y"
    strikeLane(h, 0);
    h.advance(10);
    EXPECT_EQ(h.caption("vlns", "typ1"), "Y");

    h.advance(11190 - 10);  // 27 lane-1 ticks of 400 ms
    EXPECT_EQ(leftOf(h, "typ1"), 600);
    const auto missBefore = vl::labelValue(h.c("vlns", "miss"));  // lane 2 has missed once by now
    h.advance(10);  // the 28th tick, and the check in the same instant
    EXPECT_EQ(leftOf(h, "typ1"), 6000);
    EXPECT_EQ(vl::labelValue(h.c("vlns", "miss")), missBefore - 1);
    EXPECT_EQ(h.caption("vlns", "typ1"), "Y");
    h.advance(400);
    EXPECT_EQ(leftOf(h, "typ1"), 5800);
    EXPECT_EQ(h.caption("vlns", "typ1"), "Y");
}

TEST(Lanes, AStrikeScoresInItsOwnLaneOnlyAndTheNextLetterShowsAtTheCheckTick) {
    // A strike draws the lane's next letter, scores 100 and resets only that lane.
    struct Case {
        int lane;
        double draw;
        const char* next;
    };
    const Case cases[] = {{0, 0.95, "P"}, {1, 0.5, "G"}, {2, 0.3, "C"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lane);
        Harness h;
        h.start("vlns");
        h.advance(1100);  // lane 2 has moved three times, the others twice
        std::array<int, 3> before{};
        for (std::size_t k = 0; k < 3; ++k) before[k] = leftOf(h, kLetter[k]);
        EXPECT_EQ(before, (std::array<int, 3>{5600, 5400, 5600}));

        h.keys("B1");  // not on show: nothing at all
        EXPECT_EQ(h.caption("vlns", "scr"), "0");

        h.host.draws = {c.draw};
        const std::string shown = h.caption("vlns", kLetter[static_cast<std::size_t>(c.lane)]);
        strikeLane(h, c.lane);
        EXPECT_EQ(h.caption("vlns", "scr"), "100");
        EXPECT_TRUE(h.host.draws.empty());
        for (int k = 0; k < 3; ++k) {
            const auto i = static_cast<std::size_t>(k);
            EXPECT_EQ(leftOf(h, kLetter[i]), k == c.lane ? 6000 : before[i]) << kLetter[i];
        }
        // The old letter stays on show until the lane's check tick.
        EXPECT_EQ(h.caption("vlns", kLetter[static_cast<std::size_t>(c.lane)]), shown);
        h.advance(10);
        EXPECT_EQ(h.caption("vlns", kLetter[static_cast<std::size_t>(c.lane)]), c.next);
        const char* design[] = {"Q", "A", "Z"};
        for (int k = 0; k < 3; ++k) {
            if (k == c.lane) continue;
            EXPECT_EQ(h.caption("vlns", kLetter[static_cast<std::size_t>(k)]), design[k]);
        }
    }
}

TEST(Lanes, TheLevelFollowsTheScoreAndSetsTheMoveIntervalsOfItsRow) {
    // The last row reached is the level; its intervals apply only on a change, so the lanes keep moving.
    struct Row {
        int level, score;
        std::array<int, 3> interval;
    };
    const Row rows[] = {
        {1, 0, {400, 350, 450}},      {2, 3000, {370, 330, 300}},   {3, 6000, {320, 300, 350}},
        {4, 8500, {280, 280, 250}},   {5, 12000, {200, 250, 280}},  {6, 15000, {170, 130, 140}},
        {7, 18000, {140, 110, 160}},  {8, 21000, {110, 80, 130}},   {9, 25000, {20, 30, 40}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        Harness h;
        h.start("vlns");
        if (r.level > 1) setCaption(h, "scr", std::to_string(r.score - 100));
        h.advance(10);
        EXPECT_EQ(h.caption("vlns", "level"), std::to_string(r.level > 1 ? r.level - 1 : 1));

        strikeLane(h, 0);  // the strike that reaches the row's score
        EXPECT_EQ(vl::labelValue(h.c("vlns", "scr")), r.level > 1 ? r.score : 100);
        h.advance(10);
        EXPECT_EQ(h.caption("vlns", "level"), std::to_string(r.level));
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(h.c("vlns", kMove[k]).interval(), r.interval[k]) << kMove[k];

        // Each lane then moves 200 once per interval, counted from when the row applied (the
        // opening for level 1), however often the polls run meanwhile.
        const vl::Millis from = r.level > 1 ? h.desk.now() : 0;
        std::array<int, 3> at{};
        for (std::size_t k = 0; k < 3; ++k) at[k] = leftOf(h, kLetter[k]);
        const int span = 2 * *std::max_element(r.interval.begin(), r.interval.end());
        for (int step = 0; step < span; ++step) {
            h.advance(1);
            const vl::Millis t = h.desk.now() - from;
            for (std::size_t k = 0; k < 3; ++k)
                ASSERT_EQ(leftOf(h, kLetter[k]), at[k] - 200 * static_cast<int>(t / r.interval[k]))
                    << kLetter[k] << " at " << h.desk.now();
        }
    }
}

TEST(Lanes, TheFourthMissStoresTheScoreAndOpensTheGameOverNotice) {
    // At level 2 the lanes miss at 8410 (lane 3), 9250, 10370 and 16810 (lane 3 again);
    // the next check of Timer7 stores the score and ends the game.
    Harness h;
    h.start("vlns");
    setCaption(h, "scr", "4200");
    h.advance(16810);
    EXPECT_EQ(h.caption("vlns", "miss"), "0");
    EXPECT_TRUE(h.isOpen("vlns"));
    EXPECT_FALSE(h.dir.exists("vlnscore.vrln"));
    h.advance(10);
    EXPECT_EQ(h.dir.read("vlnscore.vrln"), "4200\r\n");
    EXPECT_EQ(h.openNames(), (std::vector<std::string>{"gameover"}));
    const auto shown = h.host.logged("");
    EXPECT_EQ(std::vector<std::string>(shown.end() - 2, shown.end()),
              (std::vector<std::string>{"close vlns", "open gameover"}));
}

TEST(Lanes, LeftAloneTheGameIsOverAt19600WithZeroStored) {
    // Misses: lane 2 at 9.8 s, lane 1 at 11.2 s, lane 3 at 12.6 s, lane 2 at 19.6 s. Ticks due
    // together run in table order, so Timer7 sees the last one in the same instant as Timer6.
    Harness h;
    h.dir.write("vlnscore.vrln", "6000\r\n");
    h.start("vlns");
    h.advance(19590);
    EXPECT_EQ(h.caption("vlns", "miss"), "1");
    EXPECT_EQ(h.dir.read("vlnscore.vrln"), "6000\r\n");
    h.advance(10);
    EXPECT_EQ(h.openNames(), (std::vector<std::string>{"gameover"}));
    EXPECT_EQ(h.dir.read("vlnscore.vrln"), "0\r\n");
}

TEST(Lanes, TheClearStopsTheLanesIgnoresKeysAndStillCountsTheLastMiss) {
    // At 30000 the lanes stop and keys do nothing; the checks go on, so a letter that reached the
    // end on the clearing instant costs its miss. With misses left the credits open 3 s later and
    // nothing is stored; with none left the game-over path runs first.
    struct Case {
        const char* misses;
        const char* after;
    };
    const Case cases[] = {{"4", "3"}, {"1", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.misses);
        Harness h;
        h.start("vlns");
        setCaption(h, "miss", c.misses);
        setCaption(h, "scr", "29900");
        h.advance(10);  // level 9: lanes every 20, 30 and 40 ms from here
        EXPECT_EQ(h.caption("vlns", "level"), "9");
        h.c("vlns", "typ3").setLeft(880);
        h.advance(75);  // t = 85: lane 3 moved once, to 680
        ASSERT_EQ(leftOf(h, "typ3"), 680);
        strikeLane(h, 0);  // 30000
        h.advance(5);      // t = 90: lane 3 reaches 480, then its check, then the clear
        EXPECT_TRUE(h.c("vlns", "clear").visible());
        EXPECT_EQ(h.caption("vlns", "miss"), c.after);
        EXPECT_EQ(leftOf(h, "typ3"), 6000);
        for (const char* t : kMove) EXPECT_FALSE(h.c("vlns", t).enabled()) << t;

        std::array<int, 3> at{};
        for (std::size_t k = 0; k < 3; ++k) at[k] = leftOf(h, kLetter[k]);
        for (int k = 0; k < 3; ++k) strikeLane(h, k);
        EXPECT_EQ(h.caption("vlns", "scr"), "30000");

        if (c.after[0] == '0') {
            h.advance(10);
            EXPECT_EQ(h.openNames(), (std::vector<std::string>{"gameover"}));
            EXPECT_EQ(h.dir.read("vlnscore.vrln"), "30000\r\n");
            continue;
        }
        h.advance(2990);  // t = 3080
        EXPECT_TRUE(h.isOpen("vlns"));
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(leftOf(h, kLetter[k]), at[k]) << kLetter[k];
        EXPECT_EQ(h.caption("vlns", "scr"), "30000");
        h.advance(10);  // 3 s after the clear
        EXPECT_EQ(h.openNames(), (std::vector<std::string>{"ending"}));
        EXPECT_FALSE(h.dir.exists("vlnscore.vrln"));
    }
}

TEST(Lanes, PicksSurviveAVisitWhileTheControlsStartAfresh) {
    // The first visit shows Q, A, Z; a later one opens with them too and shows the last game's
    // letters from its first check tick. Load neither draws nor resets the picks.
    Harness h;
    h.desk.sharedPicture = h.dir.file("fback.jpg");
    h.start("vlns");
    EXPECT_EQ(h.screen("vlns").picture(), h.dir.file("fback.jpg"));
    EXPECT_EQ(h.host.randomizeCount, 1);
    h.advance(100);
    EXPECT_EQ(h.caption("vlns", "typ1") + h.caption("vlns", "typ2") + h.caption("vlns", "typ3"), "QAZ");

    h.host.draws = {0.95, 0.95, 0.95};
    h.keys("QAZ");
    h.advance(10);
    EXPECT_EQ(h.caption("vlns", "typ1") + h.caption("vlns", "typ2") + h.caption("vlns", "typ3"), "PLM");
    h.click("vlns", "Label5");
    h.desk.close(h.screen("main"));

    h.host.draws = {0.0, 0.0, 0.0};  // would show up as Q, A, Z if Load drew
    h.desk.open("vlns");
    EXPECT_EQ(h.host.randomizeCount, 2);
    EXPECT_EQ(h.caption("vlns", "typ1") + h.caption("vlns", "typ2") + h.caption("vlns", "typ3"), "QAZ");
    EXPECT_EQ(h.caption("vlns", "scr"), "0");
    EXPECT_EQ(h.caption("vlns", "miss"), "4");
    EXPECT_EQ(leftOf(h, "typ1"), 6000);
    h.advance(10);
    EXPECT_EQ(h.caption("vlns", "typ1") + h.caption("vlns", "typ2") + h.caption("vlns", "typ3"), "PLM");
    EXPECT_EQ(h.host.draws.size(), 3u);
}

TEST(Lanes, TheCloseBoxReturnsToTheTitleMenuStoringNothing) {
    // The close box is in front of the title label: a click where they overlap closes, never moves.
    Harness h;
    h.start("vlns");
    h.advance(12600);  // three misses, a game well under way
    EXPECT_EQ(h.caption("vlns", "miss"), "1");
    h.drag("vlns", "Label1");
    EXPECT_EQ(h.host.logged("move "), (std::vector<std::string>{"move vlns"}));
    h.clickAt("vlns", 6605, 150);  // inside both Label1 and Label5
    EXPECT_EQ(h.openNames(), (std::vector<std::string>{"main"}));
    EXPECT_EQ(h.host.logged("move ").size(), 1u);
    EXPECT_FALSE(h.dir.exists("vlnscore.vrln"));
    h.advance(10000);
    EXPECT_FALSE(h.dir.exists("vlnscore.vrln"));
}

TEST(Lanes, TheLineCrossesTheFirstLaneAndPassesUnderTheOtherTwo) {
    // Rows are drawn back to front: Line1 over typ1, under typ2 and typ3; "CLEAR!!" over every lane.
    Harness h;
    const vl::Screen& s = h.screen("vlns");
    const int line = s.idOf("Line1"), clear = s.idOf("clear");
    EXPECT_LT(s.idOf("typ1"), line);
    EXPECT_GT(s.idOf("typ2"), line);
    EXPECT_GT(s.idOf("typ3"), line);
    for (const char* n : {"typ1", "typ2", "typ3", "neo", "Image1", "Image2", "Image3"}) EXPECT_LT(s.idOf(n), clear) << n;
}
