// Credits and game-over notice: the roll's growth, END, and the notice's 2 s.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/about.h"
#include "support/harness.h"

namespace {

using vl::test::Harness;
using Strings = std::vector<std::string>;

TEST(Credits, TheRollGrows50TwipsEvery100MsAndStopsAt8700OnTheSecond15Point6) {
    // Height after n ticks is 900 + 50 n in exact twips; the 156th tick stops the roll.
    const struct {
        vl::Millis at;
        int height;
    } marks[] = {
        {0, 900},      {99, 900},     {100, 950},    {199, 950},    {200, 1000},  {1000, 1400},
        {7800, 4800},  {13900, 7850}, {15500, 8650}, {15599, 8650}, {15600, 8700}, {60000, 8700},
    };
    Harness h;
    h.start("ending");
    for (const auto& m : marks) {
        h.advance(m.at - h.desk.now());
        EXPECT_EQ(h.screen("ending").height(), m.height) << "at " << m.at;
    }
    EXPECT_FALSE(h.c("ending", "Timer1").enabled());
    EXPECT_FALSE(h.desk.nextDue().has_value());
    const vl::Screen& s = h.screen("ending");
    EXPECT_EQ((std::vector<int>{s.left(), s.top(), s.width()}), (std::vector<int>{1020, 255, 10290}));
    EXPECT_EQ(h.openNames(), Strings{"ending"});
}

TEST(Credits, EndCanBeClickedOnlyOnceTheWindowReachesItAndThenEndsTheProgram) {
    // "END" lies below the window's edge until the height passes its top at 7800 (the 139th tick).
    Harness h;
    h.start("ending");
    const vl::Rect end = h.c("ending", "Label11").bounds();
    const int x = end.left + end.width / 2;
    h.advance(13800);
    ASSERT_EQ(h.screen("ending").height(), 7800);
    h.clickAt("ending", x, 7800);
    EXPECT_FALSE(h.host.quitCalled);
    h.advance(100);
    h.clickAt("ending", x, 7800);
    EXPECT_TRUE(h.host.quitCalled);
    EXPECT_TRUE(h.openNames().empty());
    EXPECT_TRUE(h.desk.ended());
}

TEST(Credits, EndEndsTheProgramDuringTheRollAndAfterIt) {
    // Clicking END ends at once, whether Timer1 still runs or not; nothing ticks afterwards.
    for (vl::Millis at : {14800, 15000, 15600, 30000}) {
        Harness h;
        h.start("ending");
        h.advance(at);
        const int height = h.screen("ending").height();
        h.click("ending", "Label11");
        EXPECT_TRUE(h.host.quitCalled) << at;
        h.advance(1000);
        EXPECT_EQ(h.screen("ending").height(), height) << at;
    }
}

TEST(Credits, TheTextsNameTheSitesTheAuthorAndTheHomePage) {
    // Each credited site as "Name (address)"; e-mail and home page in their frames.
    Harness h;
    h.start("ending");
    EXPECT_EQ(h.caption("ending", "Label5"), "Qt (https://www.qt.io)");
    EXPECT_EQ(h.caption("ending", "Label6"), "IPA fonts (https://moji.or.jp/ipafont/)");
    EXPECT_EQ(h.caption("ending", "Label7"), "Debian (https://www.debian.org)");
    EXPECT_EQ(h.caption("ending", "Label10"), vl::about::author);
    EXPECT_EQ(h.caption("ending", "Label12"), std::string("e-mail(") + vl::about::email + ")");
    // An address a person can type, not the program's built-in page.
    EXPECT_EQ(h.caption("ending", "Label13"), "HP(https://vorlane2.example/)");
    EXPECT_EQ(h.caption("ending", "Label1"), "THANK YOU PLAYING THIS SOFT ");
    EXPECT_EQ(h.caption("ending", "Label2"), "- THIS SOFT CREATED BY - ");
}

TEST(GameOver, ReturnsToTheTitleMenuAtExactly2000MsWhateverThePlayerDoes) {
    // The notice lasts one 2 s period from each opening; clicks and keys change nothing.
    Harness h;
    h.start("gameover");
    h.advance(1000);
    h.click("gameover", "Label1");
    h.clickAt("gameover", 100, 100);
    h.keys("GAME");
    h.key(27);
    h.advance(999);
    EXPECT_EQ(h.openNames(), Strings{"gameover"});
    h.advance(1);
    EXPECT_EQ(h.openNames(), Strings{"main"});

    h.desk.close(h.screen("main"));
    h.advance(500);
    h.desk.open("gameover");  // a second visit, at 2500
    h.advance(1999);
    EXPECT_EQ(h.openNames(), Strings{"gameover"});
    h.advance(1);
    EXPECT_EQ(h.openNames(), Strings{"main"});
    EXPECT_FALSE(h.host.quitCalled);
}

TEST(ClosingScreens, NeitherCanBeMoved) {
    // No control of the credits or the notice starts a window move.
    for (const char* screen : {"ending", "gameover"}) {
        Harness h;
        h.start(screen);
        for (const vl::Control& c : h.screen(screen).controls())
            if (c.kind() == vl::Kind::Label) h.drag(screen, c.name());
        EXPECT_TRUE(h.host.logged("move").empty()) << screen;
    }
}

}  // namespace
