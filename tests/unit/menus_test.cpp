// Title menu and mode select: the screen graph, the shared background, window moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"

namespace {

using vl::test::Harness;
using Strings = std::vector<std::string>;

TEST(Menus, ScreensOpenAtTheirPixelPlaces) {
    // Twips in the model make the player's pixel positions at 15 twips a pixel.
    const struct {
        const char* name;
        int x, y, w, h;  // pixels
    } windows[] = {
        {"oxbes", 238, 233, 396, 117}, {"main", 204, 183, 394, 250},  {"gemenu", 204, 167, 383, 196},
        {"ending", 68, 17, 686, 60},   {"gameover", 221, 183, 361, 215},
    };
    Harness h;
    for (const auto& w : windows) {
        const vl::Screen& s = h.screen(w.name);
        EXPECT_EQ((std::vector<int>{s.left(), s.top(), s.width(), s.height()}),
                  (std::vector<int>{w.x * 15, w.y * 15, w.w * 15, w.h * 15}))
            << w.name;
    }
    EXPECT_TRUE(h.screen("main").form().icon);
}

TEST(Menus, EachTitleMenuEntryClosesTheMenuAndOpensItsScreen) {
    // The graph's rows from main; the credits alone open over the menu.
    const struct {
        const char* entry;
        Strings open;
    } rows[] = {
        {"Label3", {"gemenu"}}, {"Label2", {"trng"}}, {"Label4", {"info"}}, {"Label6", {"yscore"}},
        {"Label5", {"main", "ending"}},
    };
    for (const auto& r : rows) {
        Harness h;
        h.start("main");
        h.click("main", r.entry);
        EXPECT_EQ(h.openNames(), r.open) << r.entry;
        EXPECT_FALSE(h.host.quitCalled);
    }
}

TEST(Menus, TheTitleMenuCloseBoxEndsTheProgram) {
    // Label1 is End: every screen closes and the host is asked to quit.
    Harness h;
    h.start("main");
    h.click("main", "Label1");
    EXPECT_TRUE(h.host.quitCalled);
    EXPECT_TRUE(h.openNames().empty());
}

TEST(Menus, WithTheCreditsOpenTheTitleMenuTakesNoInput) {
    // main stays on screen under the credits; its entries, close box and strip do nothing.
    Harness h;
    h.start("main");
    h.click("main", "Label5");
    ASSERT_EQ(h.openNames(), (Strings{"main", "ending"}));
    for (const char* c : {"Label3", "Label2", "Label4", "Label6", "Label5", "Label1"}) h.click("main", c);
    h.drag("main", "ber");
    EXPECT_EQ(h.openNames(), (Strings{"main", "ending"}));
    EXPECT_FALSE(h.host.quitCalled);
    EXPECT_TRUE(h.host.logged("move").empty());

    h.advance(15600);
    h.click("ending", "Label11");
    EXPECT_TRUE(h.host.quitCalled);
    EXPECT_TRUE(h.openNames().empty());
}

TEST(Menus, EachModeSelectEntryClosesItAndOpensItsScreen) {
    // The graph's rows from gemenu; its close box leads back to the title menu.
    const struct {
        const char* entry;
        const char* opens;
    } rows[] = {{"Label1", "vlns"}, {"Label5", "rpmap"}, {"Label6", "zevoruvi"}, {"Label4", "main"}};
    for (const auto& r : rows) {
        Harness h;
        h.start("gemenu");
        h.click("gemenu", r.entry);
        EXPECT_EQ(h.openNames(), Strings{r.opens}) << r.entry;
    }
}

TEST(Menus, TheBattleEntryStartsTheBattleGameAfresh) {
    // stage and cleared go back to 0 before the level map opens, so every level is there again.
    Harness h;
    h.start("main");
    h.click("main", "Label3");
    h.desk.stage = 3;
    h.desk.cleared = 4;
    h.click("gemenu", "Label5");
    EXPECT_EQ(h.desk.stage, 0);
    EXPECT_EQ(h.desk.cleared, 0);
    ASSERT_EQ(h.openNames(), Strings{"rpmap"});
    h.advance(10);
    EXPECT_EQ(h.caption("rpmap", "clss"), "0");
    for (int n = 1; n <= 5; ++n) EXPECT_TRUE(h.c("rpmap", "lev" + std::to_string(n)).visible()) << n;
}

TEST(Menus, TheOtherEntriesLeaveStageAndClearedAlone) {
    // Only the battle entry resets the run-wide integers.
    for (const char* entry : {"Label1", "Label6", "Label4"}) {
        Harness h;
        h.start("gemenu");
        h.desk.stage = 2;
        h.desk.cleared = 1;
        h.click("gemenu", entry);
        EXPECT_EQ(h.desk.stage, 2) << entry;
        EXPECT_EQ(h.desk.cleared, 1) << entry;
    }
}

TEST(Menus, DraggingTheTitleStripMovesTheWindowAndDraggingElsewhereDoesNot) {
    // A left-button drag on main's ber or gemenu's Label2 asks the host for a move; nowhere else.
    const struct {
        const char* screen;
        int x, y;  // where the press starts, in the window
        bool moves;
        const char* what;
    } drags[] = {
        {"main", 3000, 150, true, "ber"},          {"main", 300, 150, true, "ber at its left end"},
        {"main", 2900, 800, false, "title"},       {"main", 200, 3000, false, "empty background"},
        {"gemenu", 2000, 100, true, "Label2"},     {"gemenu", 5600, 150, false, "Image1 right of Label2"},
        {"gemenu", 3000, 1000, false, "Label7"},   {"gemenu", 200, 2000, false, "empty background"},
    };
    for (const auto& d : drags) {
        Harness h;
        h.start(d.screen);
        vl::Screen& s = h.screen(d.screen);
        h.desk.mouseDown(s, d.x, d.y, 1, false);
        h.desk.mouseMove(s, d.x + 150, d.y + 15, 1, false);
        h.desk.mouseUp(s, d.x + 150, d.y + 15, 1, false);
        EXPECT_EQ(h.host.logged("move"), d.moves ? Strings{std::string("move ") + d.screen} : Strings{})
            << d.screen << " " << d.what;
        EXPECT_EQ(h.openNames(), Strings{d.screen});
    }
}

TEST(Menus, TheCreditsLinkSitsClearOfTheOtherEntriesInsideTheWindowAboveTheLine) {
    // Label5 is ours to place: it must not overlap any other control a click could mean.
    Harness h;
    h.start("main");
    const vl::Rect link = h.c("main", "Label5").bounds();
    auto overlaps = [](const vl::Rect& a, const vl::Rect& b) {
        return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
    };
    for (const char* other : {"title", "Label3", "Label2", "Label4", "Label6", "Label1"})
        EXPECT_FALSE(overlaps(link, h.c("main", other).bounds())) << other;
    EXPECT_GE(link.left, 0);
    EXPECT_LE(link.right(), h.screen("main").width());
    EXPECT_LT(link.bottom(), h.c("main", "Line1").y1());
}

TEST(Menus, TheCloseBoxIsInFrontOfTheTitleSoItNeverStartsAMove) {
    // A drag that starts on the close box moves nothing.
    for (const char* screen : {"main", "gemenu"}) {
        Harness h;
        h.start(screen);
        const vl::Rect r = h.c(screen, screen == std::string("main") ? "Label1" : "Label4").bounds();
        vl::Screen& s = h.screen(screen);
        h.desk.mouseDown(s, r.left + 60, r.top + 60, 1, false);
        h.desk.mouseMove(s, r.left + 600, r.top + 60, 1, false);
        EXPECT_TRUE(h.host.logged("move").empty()) << screen;
    }
}

TEST(Menus, TheSharedBackgroundIsReadByTheTitleMenuAndShownByTheModeSelect) {
    // main's Load reads fback.jpg from the program folder; gemenu shows it too, with main closed.
    Harness h;
    h.dir.write("fback.jpg", "\xFF\xD8\xFF\xE0 stand-in picture");
    const std::string path = h.dir.file("fback.jpg");
    h.start("main");
    EXPECT_EQ(h.desk.sharedPicture, path);
    EXPECT_EQ(h.screen("main").picture(), path);
    EXPECT_EQ(h.host.logged("picture"), Strings{"picture " + path});
    h.click("main", "Label3");
    EXPECT_EQ(h.screen("gemenu").picture(), path);
}

TEST(Menus, AMissingBackgroundLeavesTheFaceColourAndTheGameRunsOn) {
    // Without fback.jpg the shared picture is empty and every road still works.
    Harness h;
    h.start();
    h.advance(2200);
    ASSERT_EQ(h.openNames(), Strings{"main"});
    EXPECT_EQ(h.desk.sharedPicture, "");
    EXPECT_EQ(h.screen("main").picture(), "");
    EXPECT_EQ(h.screen("main").backColor(), vl::kFace);
    h.click("main", "Label3");
    EXPECT_EQ(h.screen("gemenu").picture(), "");
    h.click("gemenu", "Label4");
    EXPECT_EQ(h.openNames(), Strings{"main"});
}

}  // namespace
