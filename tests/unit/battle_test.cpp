#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/control.h"
#include "support/harness.h"

using vl::test::Harness;
using Names = std::vector<std::string>;

namespace {

// Opens the battle of a level as the map does.
void openBattle(Harness& h, int stage, int cleared = 0) {
    h.desk.stage = stage;
    h.desk.cleared = cleared;
    h.start("rpgtyp");
}

// Presses the key of the letter on show, then lets the refresh show the next one.
void strike(Harness& h) {
    const std::string shown = h.caption("rpgtyp", "typ");
    ASSERT_EQ(shown.size(), 1u);
    h.key(shown[0]);
    h.advance(10);
}

int barEnd(Harness& h) { return h.c("rpgtyp", "Line10").x2(); }

}  // namespace

TEST(Battle, EachLevelSetsItsEnemyAndFallsAfterItsNumberOfStrikes) {
    // Load applies the level's row: caption, enemy HP and picture, attack, drains.
    struct Case {
        int stage;
        const char* caption;
        const char* ehp;
        const char* picture;
        int attack, hpDrain, barDrain, strikesToWin;
    };
    const Case cases[] = {
        {1, "LEVEL1", "50", "enemy", 5, 5, 50, 10},
        {2, "LEVEL2", "80", "robo2", 5, 10, 100, 16},
        {3, "LEVEL3", "150", "robo3", 5, 10, 100, 30},
        {4, "LEVEL4", "100", "chou", 5, 20, 200, 20},
        {5, "BOSS?", "350", "moku", 10, 20, 200, 35},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stage);
        Harness h;
        openBattle(h, k.stage);
        EXPECT_EQ(h.caption("rpgtyp", "Label4"), k.caption);
        EXPECT_EQ(h.caption("rpgtyp", "ehp"), k.ehp);
        EXPECT_EQ(h.c("rpgtyp", "enemy").picture(), k.picture);
        EXPECT_EQ(h.caption("rpgtyp", "hp"), "200");
        EXPECT_EQ(barEnd(h), 2240);

        h.advance(10);  // first refresh
        const int ehp = std::stoi(k.ehp);
        for (int i = 1; i < k.strikesToWin; ++i) {
            strike(h);
            ASSERT_EQ(h.caption("rpgtyp", "ehp"), std::to_string(ehp - i * k.attack));
        }
        h.advance(1000 - h.desk.now());  // one second of drain, still fighting
        EXPECT_EQ(h.caption("rpgtyp", "hp"), std::to_string(200 - k.hpDrain));
        EXPECT_EQ(barEnd(h), 2240 - k.barDrain);
        ASSERT_EQ(h.openNames(), Names{"rpgtyp"});

        strike(h);  // the last strike; the 10 ms check after it wins
        EXPECT_EQ(h.openNames(), Names{"rpmap"});
        EXPECT_EQ(h.desk.cleared, k.stage);
        EXPECT_EQ(h.desk.stage, k.stage);
    }
}

TEST(Battle, AStrikeTakesTheAttackAndDrawsTheNextLetterAWrongKeyNothing) {
    // Strike test on typ: the shown letter's key strikes; the new letter shows at the refresh.
    Harness h;
    h.host.draws = {0.0, 25.5 / 26};  // A, then Z
    openBattle(h, 1);
    h.advance(10);
    EXPECT_EQ(h.caption("rpgtyp", "typ"), "A");
    h.keys("B1");
    h.key(16, true);  // Shift alone
    EXPECT_EQ(h.caption("rpgtyp", "ehp"), "50");
    EXPECT_EQ(h.host.draws.size(), 1u);
    h.key('A', true);  // Shift held strikes alike
    EXPECT_EQ(h.caption("rpgtyp", "ehp"), "45");
    EXPECT_TRUE(h.host.draws.empty());
    EXPECT_EQ(h.caption("rpgtyp", "typ"), "A");  // until the refresh
    h.advance(10);
    EXPECT_EQ(h.caption("rpgtyp", "typ"), "Z");
}

TEST(Battle, TenClicksOnTheLetterWinLevelOneWithoutChangingIt) {
    // A click hits like a strike but draws no new letter.
    Harness h;
    h.host.draws = {2.5 / 26, 0.5};  // C on Load; the second must stay unused
    openBattle(h, 1);
    h.advance(10);
    for (int i = 1; i <= 10; ++i) {
        h.click("rpgtyp", "typ");
        EXPECT_EQ(h.caption("rpgtyp", "ehp"), std::to_string(50 - 5 * i));
    }
    EXPECT_EQ(h.host.draws.size(), 1u);
    EXPECT_EQ(h.caption("rpgtyp", "typ"), "C");
    h.advance(10);
    EXPECT_EQ(h.openNames(), Names{"rpmap"});
    EXPECT_EQ(h.desk.cleared, 1);
}

TEST(Battle, LevelOneIsLostAfterFortySecondsWithHitPointsAndBarDrainingTogether) {
    // Every second hp loses 5 and the bar 50 twips; the check after the tick that reaches 0 loses.
    Harness h;
    openBattle(h, 1, 3);
    for (int s = 1; s < 40; ++s) {
        h.advance(1000);
        ASSERT_EQ(h.caption("rpgtyp", "hp"), std::to_string(200 - 5 * s)) << s;
        ASSERT_EQ(barEnd(h), 2240 - 50 * s) << s;
    }
    EXPECT_EQ(h.caption("rpgtyp", "hp"), "5");
    h.advance(999);
    EXPECT_EQ(h.openNames(), Names{"rpgtyp"});
    h.advance(1);  // 40 s
    EXPECT_EQ(h.openNames(), Names{"gameover"});
    EXPECT_EQ(h.desk.cleared, 3);
}

TEST(Battle, LevelsFourAndFiveAreLostAtTheFirstHitPointsAtOrBelowZero) {
    // 20 a second: from 200 the loss comes at 0; after the spell at 140 or fewer, from 10 to -10.
    struct Case {
        int stage;
        int castAt;   // seconds into the battle, or -1 for no spell
        int lastHp;   // hit points one second before the loss
        int lossAt;   // ms
    };
    const Case cases[] = {
        {4, -1, 20, 10000},  // 20 -> 0
        {5, -1, 20, 10000},
        {4, 3, 10, 13000},   // 140 + 50 = 190: ... 10 -> -10
        {5, 3, 10, 13000},
        {5, 9, 10, 13000},   // 20 + 50 = 70: 50, 30, 10 -> -10
        {4, 2, 20, 12000},   // 160 + 50 capped at 200: ... 20 -> 0
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << k.stage << " cast at " << k.castAt);
        Harness h;
        openBattle(h, k.stage);
        if (k.castAt >= 0) {
            h.advance(k.castAt * 1000);
            h.click("rpgtyp", "hpup");
        }
        h.advance(k.lossAt - 1000 - h.desk.now());
        EXPECT_EQ(h.caption("rpgtyp", "hp"), std::to_string(k.lastHp));
        EXPECT_EQ(barEnd(h), 240 + 10 * k.lastHp);
        h.advance(999);
        EXPECT_EQ(h.openNames(), Names{"rpgtyp"});
        h.advance(1);
        EXPECT_EQ(h.openNames(), Names{"gameover"});
    }
}

TEST(Battle, TheSpellAddsFiftyAndTheBarFiveHundredButNeverPassesTheMaximum) {
    // hp + 50 and X2 + 500, then the cap: at 200 or more both go to the maximum and full length.
    struct Case {
        int castAt;  // seconds into level 1: hp 200 - 5 s, X2 2240 - 50 s
        const char* hpBefore;
        int barBefore;
        const char* hpAfter;
        int barAfter;
    };
    const Case cases[] = {
        {10, "150", 1740, "200", 2240},  // exactly the maximum
        {4, "180", 2040, "200", 2240},   // 230 capped
        {0, "200", 2240, "200", 2240},   // full already
        {9, "155", 1790, "200", 2240},   // 205 capped
        {11, "145", 1690, "195", 2190},  // just under: stands
        {36, "20", 440, "70", 940},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.castAt);
        Harness h;
        openBattle(h, 1);
        h.advance(k.castAt * 1000);
        ASSERT_EQ(h.caption("rpgtyp", "hp"), k.hpBefore);
        ASSERT_EQ(barEnd(h), k.barBefore);
        h.click("rpgtyp", "hpup");
        EXPECT_EQ(h.caption("rpgtyp", "hp"), k.hpAfter);
        EXPECT_EQ(barEnd(h), k.barAfter);
        EXPECT_EQ(h.caption("rpgtyp", "shp"), "200");
        EXPECT_FALSE(h.c("rpgtyp", "hpup").enabled());
    }
}

TEST(Battle, TheSpellWorksOncePerBattleAndIsBackInTheNext) {
    // After one cast hpup is disabled and ignores clicks; a new battle brings it back.
    Harness h;
    openBattle(h, 1);
    h.advance(36000);
    h.click("rpgtyp", "hpup");
    ASSERT_EQ(h.caption("rpgtyp", "hp"), "70");
    h.click("rpgtyp", "hpup");
    EXPECT_EQ(h.caption("rpgtyp", "hp"), "70");
    EXPECT_EQ(barEnd(h), 940);
    h.advance(1000);  // the drain carries on from there, bar in step
    EXPECT_EQ(h.caption("rpgtyp", "hp"), "65");
    EXPECT_EQ(barEnd(h), 890);

    h.click("rpgtyp", "Label2");
    h.click("rpmap", "lev1");
    ASSERT_EQ(h.openNames(), Names{"rpgtyp"});
    EXPECT_TRUE(h.c("rpgtyp", "hpup").enabled());
    EXPECT_EQ(h.caption("rpgtyp", "hp"), "200");
    EXPECT_EQ(barEnd(h), 2240);
    h.click("rpgtyp", "hpup");
    EXPECT_EQ(h.caption("rpgtyp", "hp"), "200");
}

TEST(Battle, AWinIsTestedBeforeALoss) {
    // The 10 ms check: ehp at or below 0 wins even when hp fell too; only then hp at or below 0 loses.
    struct Case {
        const char* ehp;
        const char* hp;
        const char* opens;
    };
    const Case cases[] = {
        {"0", "0", "rpmap"},      {"-5", "-10", "rpmap"}, {"0", "5", "rpmap"},
        {"5", "0", "gameover"},   {"1", "-10", "gameover"}, {"5", "5", "rpgtyp"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "ehp " << k.ehp << " hp " << k.hp);
        Harness h;
        openBattle(h, 3, 2);
        h.c("rpgtyp", "ehp").setCaption(k.ehp);
        h.c("rpgtyp", "hp").setCaption(k.hp);
        h.advance(10);
        EXPECT_EQ(h.openNames(), Names{k.opens});
        EXPECT_EQ(h.desk.cleared, std::string(k.opens) == "rpmap" ? 3 : 2);
    }
}

TEST(Battle, TheCloseBoxReturnsToTheMapWithClearedUnchanged) {
    // Leaving a battle is neither a win nor a loss: the map shows the same progress.
    Harness h;
    h.desk.cleared = 2;
    h.start("rpmap");
    h.click("rpmap", "lev4");
    h.advance(5000);
    h.click("rpgtyp", "Label2");
    EXPECT_EQ(h.openNames(), Names{"rpmap"});
    EXPECT_EQ(h.desk.cleared, 2);
    h.advance(10);
    EXPECT_EQ(h.caption("rpmap", "clss"), "2");
    EXPECT_FALSE(h.c("rpmap", "lev2").visible());
    EXPECT_TRUE(h.c("rpmap", "lev4").visible());
}

TEST(Battle, ShowsTheSharedBackgroundAndCannotBeMoved) {
    // The shared picture becomes the background; the title label has no window move.
    Harness h;
    h.desk.sharedPicture = h.dir.file("fback.jpg");
    openBattle(h, 2);
    EXPECT_EQ(h.screen("rpgtyp").picture(), h.dir.file("fback.jpg"));
    h.drag("rpgtyp", "Label3");
    h.drag("rpgtyp", "Image1");
    EXPECT_TRUE(h.host.logged("move ").empty());
    EXPECT_EQ(h.openNames(), Names{"rpgtyp"});
}

TEST(Battle, TheHiddenEnemiesStayBelowTheWindowAndTheBarIsInFrontOfItsTrack) {
    // Drawing order: the white bar after the black track; spare enemies out of sight.
    Harness h;
    openBattle(h, 1);
    vl::Screen& s = h.screen("rpgtyp");
    EXPECT_LT(s.idOf("hpline"), s.idOf("Line10"));
    EXPECT_EQ(h.c("rpgtyp", "Line10").foreColor(), vl::kWhite);
    EXPECT_EQ(h.c("rpgtyp", "hpline").foreColor(), vl::kBlack);
    for (const char* name : {"robo2", "robo3", "chou", "moku"}) {
        EXPECT_GE(h.c("rpgtyp", name).top(), s.height()) << name;
        EXPECT_EQ(h.c("rpgtyp", name).picture(), name);
    }
}
