#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/headless_host.h"
#include "runtime/desktop.h"
#include "shell/registry.h"
#include "support/harness.h"

using vl::test::Harness;
using Names = std::vector<std::string>;

TEST(ScoreScreen, ShowsTheLanesScoreLeftAndTheSprintScoreRightRightAligned) {
    // Both files are read when the screen opens; a missing or junk file shows 0.
    const struct {
        const char* lanes;  // nullptr: no file
        const char* sprint;
        const char* left;
        const char* right;
    } cases[] = {
        {"6000\r\n", "7500\r\n", "6000", "7500"},
        {nullptr, nullptr, "0", "0"},
        {"  900", "abc\r\n", "900", "0"},
        {"", "-50\r\n", "0", "-50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.lanes ? c.lanes : "none") << " / " << (c.sprint ? c.sprint : "none"));
        Harness h;
        if (c.lanes) h.dir.write("vlnscore.vrln", c.lanes);
        if (c.sprint) h.dir.write("hitscore.vrln", c.sprint);
        h.start("yscore");
        EXPECT_EQ(h.caption("yscore", "vlnscr"), c.left);
        EXPECT_EQ(h.caption("yscore", "hitscr"), c.right);
        EXPECT_EQ(h.c("yscore", "vlnscr").align(), vl::Align::Right);
        EXPECT_EQ(h.c("yscore", "hitscr").align(), vl::Align::Right);
    }
}

TEST(ScoreScreen, ReadsOnceOnOpeningAndAgainOnlyOnTheNextOpening) {
    // A file changed while the screen is open shows at the next visit, not before.
    Harness h;
    h.dir.write("vlnscore.vrln", "6000\r\n");
    h.dir.write("hitscore.vrln", "7500\r\n");
    h.desk.sharedPicture = h.dir.file("fback.jpg");
    h.start("yscore");
    EXPECT_EQ(h.screen("yscore").picture(), h.dir.file("fback.jpg"));
    h.dir.write("hitscore.vrln", "50\r\n");
    h.advance(5000);
    EXPECT_EQ(h.caption("yscore", "hitscr"), "7500");

    h.drag("yscore", "Label5");
    EXPECT_EQ(h.host.logged("move "), Names{"move yscore"});
    h.click("yscore", "close");
    EXPECT_EQ(h.openNames(), Names{"main"});
    h.desk.close(h.screen("main"));
    h.desk.open("yscore");
    EXPECT_EQ(h.caption("yscore", "vlnscr"), "6000");
    EXPECT_EQ(h.caption("yscore", "hitscr"), "50");
}

namespace {
// Installed where the player cannot write: the folder lies beneath a regular file, which
// stops root as well as everyone else. The data folder is the temporary one's.
struct InstalledHost : vl::HeadlessHost {
    using HeadlessHost::HeadlessHost;
    std::string programDir() override { return HeadlessHost::programDir() + "/program-file/bin"; }
};
}  // namespace

TEST(ScoreScreen, AnInstalledCopyShowsTheSprintScoreItStoredInTheDataFolder) {
    // Storing and reading follow one rule, so the score screen shows what the sprint stored.
    vl::test::TempDir dir;
    dir.write("program-file", "x");
    InstalledHost host(dir.path());
    vl::Desktop desk(host, 0);
    vl::addAllScreens(desk);
    auto advance = [&](vl::Millis ms) {
        const vl::Millis end = desk.now() + ms;
        for (auto due = desk.nextDue(); due && *due <= end; due = desk.nextDue()) desk.advanceTo(*due);
        desk.advanceTo(end);
    };
    desk.start("zevoruvi");
    advance(10);
    const char k = desk.screen("zevoruvi")["typ"].caption()[0];
    for (int i = 0; i < 42; ++i) desk.keyDown(k, false);
    advance(63000);
    ASSERT_EQ(desk.top()->name(), "main");
    EXPECT_EQ(dir.read("user-data/vorlane2/hitscore.vrln"), "2100\r\n");

    desk.close(desk.screen("main"));
    desk.open("yscore");
    EXPECT_EQ(desk.screen("yscore")["hitscr"].caption(), "2100");
    EXPECT_EQ(desk.screen("yscore")["vlnscr"].caption(), "0");
}

TEST(ScoreScreen, APlayerWalksFromTheMenusThroughASprintToItsScoreAndThroughTrainingToTheGames) {
    // "< START GAME >", "< ZEVORUVI TYPE >": the run's score shows under "< YOUR SCORE >";
    // "< TRANING >" typed to 10000 leads on to the mode select. All show the shared background.
    Harness h;
    h.dir.write("fback.jpg", "picture");
    const std::string background = h.dir.file("fback.jpg");
    h.start("main");
    h.click("main", "Label3");
    h.click("gemenu", "Label6");
    ASSERT_EQ(h.openNames(), Names{"zevoruvi"});
    EXPECT_EQ(h.screen("zevoruvi").picture(), background);
    h.advance(10);
    for (int i = 0; i < 42; ++i) h.key(h.caption("zevoruvi", "typ")[0]);
    h.advance(60000);
    EXPECT_EQ(h.caption("zevoruvi", "Label8"), " \"42\"回 ");
    EXPECT_EQ(h.caption("zevoruvi", "Label9"), "GOOD");
    h.advance(3000);
    ASSERT_EQ(h.openNames(), Names{"main"});

    h.click("main", "Label6");
    ASSERT_EQ(h.openNames(), Names{"yscore"});
    EXPECT_EQ(h.screen("yscore").picture(), background);
    EXPECT_EQ(h.caption("yscore", "hitscr"), "2100");
    EXPECT_EQ(h.caption("yscore", "vlnscr"), "0");
    h.click("yscore", "close");

    h.click("main", "Label2");
    ASSERT_EQ(h.openNames(), Names{"trng"});
    EXPECT_EQ(h.screen("trng").picture(), background);
    for (int i = 0; i < 200; ++i) {
        h.advance(50);
        h.key(h.caption("trng", "typ")[0]);
    }
    EXPECT_EQ(h.caption("trng", "scr"), "10000");
    h.advance(1510);
    EXPECT_EQ(h.openNames(), Names{"gemenu"});
}

TEST(ScoreScreen, OpensBeforeItsFilesAnswerShowingTheLastKnownScoresAndStaysUsableWithoutAnAnswer) {
    // The files answer later: until then "...", no number, then the scores read. The next
    // opening shows those at once and the new ones when they come; an answer that comes after
    // its opening closed changes no screen; with no answer at all the close box still works.
    Harness h;
    h.host.holdReads = true;
    h.dir.write("vlnscore.vrln", "6000\r\n");
    h.dir.write("hitscore.vrln", "7500\r\n");
    h.start("yscore");
    EXPECT_EQ(h.host.logged("read").size(), 2u);
    EXPECT_EQ(h.caption("yscore", "vlnscr"), "...");
    EXPECT_EQ(h.caption("yscore", "hitscr"), "...");
    h.host.answerReads();
    EXPECT_EQ(h.caption("yscore", "vlnscr"), "6000");
    EXPECT_EQ(h.caption("yscore", "hitscr"), "7500");

    h.dir.write("vlnscore.vrln", "900\r\n");
    h.click("yscore", "close");
    h.click("main", "Label6");  // "< YOUR SCORE >"
    EXPECT_EQ(h.caption("yscore", "vlnscr"), "6000");
    EXPECT_EQ(h.caption("yscore", "hitscr"), "7500");
    h.click("yscore", "close");
    ASSERT_EQ(h.openNames(), Names{"main"});

    h.dir.write("hitscore.vrln", "50\r\n");
    h.click("main", "Label6");
    EXPECT_EQ(h.caption("yscore", "vlnscr"), "6000");
    h.host.answerReads();  // the last opening's answers, then this one's
    EXPECT_EQ(h.caption("yscore", "vlnscr"), "900");
    EXPECT_EQ(h.caption("yscore", "hitscr"), "50");
    h.click("yscore", "close");
    EXPECT_EQ(h.openNames(), Names{"main"});
}
