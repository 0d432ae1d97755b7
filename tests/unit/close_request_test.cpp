// A close request from the window system does what the screen's own close box
// does; screens that end by themselves, and screens under another, ignore it.
#include <gtest/gtest.h>

#include "support/harness.h"

namespace vl::test {
namespace {

using Strings = std::vector<std::string>;

struct Outcome {
    Strings open, log;
    std::string lanes, sprint;
};

// Opens `screen`, plays a little, then either clicks `box` or sends a close request;
// what follows for three seconds is the outcome.
Outcome play(const char* screen, const char* box, bool request) {
    Harness h;
    h.dir.write("vlnscore.vrln", "700\r\n");
    h.dir.write("hitscore.vrln", "800\r\n");
    h.start(screen);
    h.advance(1500);
    h.keys("QAZWSX");
    h.advance(20);
    h.host.log.clear();
    if (request)
        EXPECT_TRUE(h.desk.closeRequest(h.screen(screen)));
    else
        h.click(screen, box);
    h.advance(3000);
    Strings log = h.host.log;
    for (std::string& line : log)  // each run has a folder of its own
        if (auto at = line.find(h.dir.path()); at != std::string::npos) line.replace(at, h.dir.path().size(), "DIR");
    return {h.openNames(), log, h.dir.read("vlnscore.vrln"), h.dir.read("hitscore.vrln")};
}

TEST(CloseRequest, DoesWhatTheCloseBoxDoesOnEveryScreenThatHasOne) {
    const struct {
        const char* screen;
        const char* box;
    } screens[] = {
        {"main", "Label1"}, {"gemenu", "Label4"}, {"vlns", "Label5"},  {"zevoruvi", "close"}, {"trng", "Label1"},
        {"rpmap", "Label1"}, {"rpgtyp", "Label2"}, {"yscore", "close"}, {"stats", "close"}, {"info", "Label1"},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.screen);
        const Outcome box = play(s.screen, s.box, false), request = play(s.screen, s.box, true);
        EXPECT_EQ(request.open, box.open);
        EXPECT_EQ(request.log, box.log);
        EXPECT_EQ(request.lanes, box.lanes);
        EXPECT_EQ(request.sprint, box.sprint);
        EXPECT_FALSE(request.log.empty());  // something happened: a close, an open or the end
    }
}

TEST(CloseRequest, TheCreditsEndTheGameBeforeEndCanBeReached) {
    // "END" sits below the growing window's edge at first; the request ends the game anyway.
    Harness h;
    h.start("main");
    h.click("main", "Label5");
    h.advance(100);
    ASSERT_EQ(h.openNames(), (Strings{"main", "ending"}));
    EXPECT_TRUE(h.desk.closeRequest(h.screen("ending")));
    EXPECT_TRUE(h.desk.ended());
    EXPECT_EQ(h.host.logged("end"), Strings{"end"});
}

TEST(CloseRequest, IsIgnoredByScreensThatEndByThemselvesAndByBlockedScreens) {
    {
        Harness h;  // the logo: runs on to the title menu
        h.start();
        h.advance(500);
        EXPECT_FALSE(h.desk.closeRequest(h.screen("oxbes")));
        h.advance(1700);
        EXPECT_EQ(h.openNames(), Strings{"main"});
    }
    {
        Harness h;  // the game-over notice: runs on to the title menu
        h.start("gameover");
        EXPECT_FALSE(h.desk.closeRequest(h.screen("gameover")));
        EXPECT_EQ(h.openNames(), Strings{"gameover"});
    }
    {
        Harness h;  // the title menu under the credits
        h.start("main");
        h.click("main", "Label5");
        EXPECT_FALSE(h.desk.closeRequest(h.screen("main")));
        EXPECT_FALSE(h.desk.ended());
        EXPECT_EQ(h.openNames(), (Strings{"main", "ending"}));
    }
    {
        Harness h;  // a closed screen
        h.start("main");
        EXPECT_FALSE(h.desk.closeRequest(h.screen("gemenu")));
        EXPECT_EQ(h.openNames(), Strings{"main"});
    }
}

TEST(Drag, APressOffTheStripNeverMovesTheWindowWhenDraggedIntoIt) {
    // Only a press that starts on the title strip may move a window.
    const struct {
        const char* screen;
        int x, y;  // the press, on the background below the strip
        const char* strip;
    } cases[] = {{"main", 200, 3000, "ber"}, {"gemenu", 200, 2000, "Label2"}, {"info", 200, 5000, "Label2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        Harness h;
        h.start(c.screen);
        Screen& s = h.screen(c.screen);
        h.desk.mouseDown(s, c.x, c.y, 1, false);
        for (int step = 1; step <= 10; ++step)  // up into the strip and along it
            h.desk.mouseMove(s, c.x + step * 300, std::max(150, c.y - step * 600), 1, false);
        h.desk.mouseUp(s, c.x + 3000, 150, 1, false);
        EXPECT_TRUE(h.host.logged("move").empty());
        h.drag(c.screen, c.strip);  // the strip itself still moves it
        EXPECT_EQ(h.host.logged("move").size(), 1u);
    }
}

}  // namespace
}  // namespace vl::test
