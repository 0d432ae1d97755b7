#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/control.h"
#include "support/harness.h"

using vl::test::Harness;
using Names = std::vector<std::string>;

namespace {

std::string lev(int n) { return "lev" + std::to_string(n); }

// Opens the map as a won or abandoned battle would, with the progress given.
void openMap(Harness& h, int cleared) {
    h.desk.stage = cleared;
    h.desk.cleared = cleared;
    h.start("rpmap");
}

// Clicks the letter until the enemy falls, then lets the 10 ms check see it.
void winBattle(Harness& h) {
    ASSERT_EQ(h.openNames(), Names{"rpgtyp"});
    while (vl::labelValue(h.c("rpgtyp", "ehp")) > 0) h.click("rpgtyp", "typ");
    h.advance(10);
}

}  // namespace

TEST(LevelMap, ShowsTheLevelWonLastAndHidesEveryLevelUpToIt) {
    // clss shows cleared; levels 1..cleared are hidden for 1 to 4, none for 0 and 5.
    for (int cleared = 0; cleared <= 5; ++cleared) {
        SCOPED_TRACE(cleared);
        Harness h;
        openMap(h, cleared);
        EXPECT_EQ(h.caption("rpmap", "clss"), "0");  // the design value until the first poll
        h.advance(10);
        EXPECT_EQ(h.caption("rpmap", "clss"), std::to_string(cleared));
        for (int n = 1; n <= 5; ++n) {
            const bool hidden = cleared >= 1 && cleared <= 4 && n <= cleared;
            EXPECT_EQ(h.c("rpmap", lev(n)).visible(), !hidden) << lev(n);
            EXPECT_TRUE(h.c("rpmap", "Label" + std::to_string(n + 3)).visible());  // captions stay
        }
    }
}

TEST(LevelMap, EnteredFromTheModeSelectShowsNothingClearedAndAllFiveLevels) {
    // The mode select resets the progress; the map's own Load does not.
    Harness h;
    h.start("gemenu");
    h.click("gemenu", "Label5");
    ASSERT_EQ(h.openNames(), Names{"rpmap"});
    h.advance(10);
    EXPECT_EQ(h.caption("rpmap", "clss"), "0");
    for (int n = 1; n <= 5; ++n) EXPECT_TRUE(h.c("rpmap", lev(n)).visible()) << lev(n);

    // Win level 2, leave for the title menu, and come back through the mode select.
    h.click("rpmap", "lev2");
    winBattle(h);
    h.advance(10);
    ASSERT_EQ(h.caption("rpmap", "clss"), "2");
    h.click("rpmap", "Label1");
    ASSERT_EQ(h.openNames(), Names{"main"});
    h.click("main", "Label3");
    h.click("gemenu", "Label5");
    ASSERT_EQ(h.openNames(), Names{"rpmap"});
    EXPECT_EQ(h.desk.stage, 0);
    h.advance(10);
    EXPECT_EQ(h.caption("rpmap", "clss"), "0");
    for (int n = 1; n <= 5; ++n) EXPECT_TRUE(h.c("rpmap", lev(n)).visible()) << lev(n);
}

TEST(LevelMap, ClickingALevelClosesTheMapAndStartsThatBattle) {
    // Level N sets stage to N and opens the battle; any visible level may come first.
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        Harness h;
        openMap(h, 0);
        h.advance(10);
        h.click("rpmap", lev(n));
        EXPECT_EQ(h.desk.stage, n);
        EXPECT_EQ(h.openNames(), Names{"rpgtyp"});
        EXPECT_EQ(h.host.logged("close "), Names{"close rpmap"});
    }
}

TEST(LevelMap, AWinAtLevelTwoHidesLevelsOneAndTwo) {
    // The battle sets cleared to the level won and the map hides everything up to it.
    Harness h;
    openMap(h, 0);
    h.advance(10);
    h.click("rpmap", "lev2");
    winBattle(h);
    EXPECT_EQ(h.openNames(), Names{"rpmap"});
    h.advance(10);
    EXPECT_EQ(h.caption("rpmap", "clss"), "2");
    EXPECT_FALSE(h.c("rpmap", "lev1").visible());
    EXPECT_FALSE(h.c("rpmap", "lev2").visible());
    for (int n = 3; n <= 5; ++n) EXPECT_TRUE(h.c("rpmap", lev(n)).visible()) << lev(n);
    h.click("rpmap", "lev3");
    EXPECT_EQ(h.openNames(), Names{"rpgtyp"});
    EXPECT_EQ(h.desk.stage, 3);
}

TEST(LevelMap, AHiddenLevelCannotBeClicked) {
    // A hidden picture receives no clicks: the map stays.
    Harness h;
    openMap(h, 3);
    h.advance(10);
    h.click("rpmap", "lev2");
    EXPECT_EQ(h.openNames(), Names{"rpmap"});
    EXPECT_EQ(h.desk.stage, 3);
}

TEST(LevelMap, TheCreditsOpenOneSecondAfterTheMapFirstSawLevelFiveWon) {
    // Timer1 starts at the first 10 ms poll that sees 5 and ticks 1000 ms later.
    Harness h;
    openMap(h, 0);
    h.click("rpmap", "lev5");
    winBattle(h);  // the check at 10 ms wins and reopens the map at 10 ms
    ASSERT_EQ(h.desk.now(), 10);
    EXPECT_EQ(h.openNames(), Names{"rpmap"});
    EXPECT_EQ(h.desk.cleared, 5);
    h.advance(10);  // 20 ms: the map's poll sees 5
    EXPECT_EQ(h.caption("rpmap", "clss"), "5");
    for (int n = 1; n <= 5; ++n) EXPECT_TRUE(h.c("rpmap", lev(n)).visible()) << lev(n);
    EXPECT_TRUE(h.c("rpmap", "Timer1").enabled());
    h.advance(999);  // 1019 ms: the polls re-enabling Timer1 did not restart it, nor has it ticked
    EXPECT_EQ(h.openNames(), Names{"rpmap"});
    h.advance(1);  // 1020 ms
    EXPECT_EQ(h.openNames(), Names{"ending"});
}

TEST(LevelMap, ALevelClickedInTheSecondBeforeTheCreditsStartsItsBattle) {
    // Winning level 5 shows all pictures again; a lower level won then sets cleared back to it.
    Harness h;
    openMap(h, 5);
    h.advance(500);
    h.click("rpmap", "lev1");
    EXPECT_EQ(h.openNames(), Names{"rpgtyp"});
    h.advance(1000);  // past the second the credits were due
    EXPECT_EQ(h.openNames(), Names{"rpgtyp"});
    winBattle(h);
    h.advance(10);
    EXPECT_EQ(h.caption("rpmap", "clss"), "1");
    EXPECT_FALSE(h.c("rpmap", "lev1").visible());
    for (int n = 2; n <= 5; ++n) EXPECT_TRUE(h.c("rpmap", lev(n)).visible()) << lev(n);
    h.advance(5000);
    EXPECT_EQ(h.openNames(), Names{"rpmap"});
    EXPECT_TRUE(h.host.logged("open ending").empty());
}

TEST(LevelMap, TheCloseBoxLeadsToTheTitleMenu) {
    // Close box: close the map, open main; progress is left as it was.
    Harness h;
    openMap(h, 2);
    h.click("rpmap", "Label1");
    EXPECT_EQ(h.openNames(), Names{"main"});
    EXPECT_EQ(h.desk.cleared, 2);
}

TEST(LevelMap, TheTitleLabelMovesTheWindowAndTheCloseBoxDoesNot) {
    // Dragging Label2 with the left button hands the window to the move; the close box is in front.
    Harness h;
    openMap(h, 0);
    h.drag("rpmap", "Label1");
    EXPECT_TRUE(h.host.logged("move ").empty());
    h.drag("rpmap", "Label2");
    EXPECT_EQ(h.host.logged("move "), Names{"move rpmap"});
}

TEST(LevelMap, LoadsItsOwnCityPictureAndRunsOnWithoutIt) {
    // spcity.jpg from the program folder becomes the background; missing or empty shows black.
    struct Case {
        const char* bytes;  // nullptr: no file at all
        bool shown;
    };
    for (const Case& k : {Case{"\xFF\xD8\xFF", true}, Case{nullptr, false}, Case{"", false}}) {
        SCOPED_TRACE(k.shown);
        Harness h;
        if (k.bytes) h.dir.write("spcity.jpg", k.bytes);
        h.desk.sharedPicture = h.dir.file("fback.jpg");  // the shared picture is not this screen's
        openMap(h, 0);
        const std::string path = h.dir.file("spcity.jpg");
        EXPECT_EQ(h.host.logged("picture "), Names{"picture " + path});
        EXPECT_EQ(h.screen("rpmap").picture(), k.shown ? path : "");
        EXPECT_EQ(h.screen("rpmap").backColor(), vl::kBlack);
        h.advance(10);
        EXPECT_EQ(h.caption("rpmap", "clss"), "0");
        h.click("rpmap", "lev1");
        EXPECT_EQ(h.openNames(), Names{"rpgtyp"});
    }
}
