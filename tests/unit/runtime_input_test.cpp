// Input dispatch: modality, hit testing, key focus, and what a handler may do after opening a screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"
#include "support/probe.h"

namespace vl::test {
namespace {

using Strings = std::vector<std::string>;

struct Input : ::testing::Test {
    Harness h{Harness::NoScreens{}};
    Strings heard;  // "screen:event control"

    Probe& add(std::string name, std::vector<ControlSpec> rows) {
        return h.desk.add<Probe>(Design{window(std::move(name)), std::move(rows)});
    }
    // Every click, mouse move and key of the probe goes into `heard`.
    void listen(Probe& p, const Strings& controls) {
        for (const auto& c : controls) {
            p.onClick(c, [this, &p, c] { heard.push_back(p.name() + ":click " + c); });
            p.onMouseMove(c, [this, &p, c](const MouseArgs&) { heard.push_back(p.name() + ":move " + c); });
        }
        p.onKeyDown([this, &p](int code, bool) { heard.push_back(p.name() + ":key " + std::to_string(code)); });
    }
};

TEST_F(Input, AScreenLeftOpenUnderAnotherHearsNoClicksKeysOrMouseMoves) {
    // Only the screen opened last takes input; the one under it stays open and deaf.
    Probe& a = add("a", {label("L", "a").at(0, 0, 1500, 600)});
    Probe& b = add("b", {label("M", "b").at(3000, 3000, 1500, 600)});
    listen(a, {"L"});
    listen(b, {"M"});
    a.onClick("L", [&a] { a.open("b"); });
    h.desk.start("a");
    h.click("a", "L");
    ASSERT_EQ(h.openNames(), (Strings{"a", "b"}));
    heard.clear();

    h.click("a", "L");
    h.hover("a", "L");
    h.hover("a", "L", 1);
    h.key('A');
    h.click("b", "M");
    EXPECT_EQ(heard, (Strings{"b:key 65", "b:move M", "b:click M"}));
    EXPECT_EQ(h.openNames(), (Strings{"a", "b"}));
}

TEST_F(Input, ClicksGoToTheFrontMostVisibleLabelOrImageUnderThePointer) {
    // Back to front: under, pic, glass (transparent), off (disabled), ghost (hidden), a picture box with a label.
    Probe& p = add("p", {
                            label("under", "").at(0, 0, 12000, 8000),  // larger than the window
                            image("pic", "enemy").at(100, 100, 400, 400),
                            label("glass").at(300, 300, 400, 400).clear(),
                            label("off", "disabled").at(1000, 0, 500, 500).disabled(),
                            label("ghost", "hidden").at(0, 1000, 500, 500).hidden(),
                            pictureBox("box").at(1500, 1500, 400, 400).hidden(),
                            label("inbox", "in box").in("box").at(0, 0, 100, 100),
                            line("across").from(0, 0, 3000, 3000),
                        });
    listen(p, {"under", "pic", "glass", "off", "ghost", "inbox"});
    h.desk.start("p");
    struct Case {
        int x, y;
        bool boxShown;
        std::string gets;  // "" for nobody
    };
    const Case cases[] = {
        {50, 50, false, "under"},     {150, 150, false, "pic"},      // the line in front takes nothing
        {350, 350, false, "glass"},   {650, 650, false, "glass"},    // transparent over its whole rectangle
        {1100, 100, false, ""},       {100, 1100, false, "under"},   // disabled takes no click; hidden is not there
        {1600, 1600, false, "under"}, {1550, 1550, false, "under"},  // a hidden box and its labels are not there
        {1550, 1550, true, "inbox"},  {1700, 1700, true, ""},        // a shown box covers what lies under it
        {8999, 5999, false, "under"}, {9000, 100, false, ""},        // the window's edge
        {100, 6000, false, ""},       {-1, 100, false, ""},
    };
    for (const Case& k : cases) {
        h.c("p", "box").setVisible(k.boxShown);
        heard.clear();
        h.clickAt("p", k.x, k.y);
        Strings clicks;
        for (const auto& e : heard)
            if (e.rfind("p:click ", 0) == 0) clicks.push_back(e.substr(8));
        EXPECT_EQ(clicks, k.gets.empty() ? Strings{} : Strings{k.gets}) << "at " << k.x << "," << k.y;
    }
}

TEST_F(Input, AClickNeedsPressAndReleaseOnTheSameControl) {
    // Pressing on one label and releasing on another clicks neither.
    Probe& p = add("p", {label("A").at(0, 0, 500, 500), label("B").at(1000, 0, 500, 500)});
    listen(p, {"A", "B"});
    h.desk.start("p");
    h.desk.mouseDown(p, 100, 100, 1, false);
    h.desk.mouseUp(p, 1100, 100, 1, false);
    h.desk.mouseDown(p, 1100, 100, 2, false);  // right button
    h.desk.mouseUp(p, 1100, 100, 2, false);
    EXPECT_EQ(heard, Strings{});
}

TEST_F(Input, AVisiblePictureBoxTakesTheKeysOnceClicked) {
    // Keys reach the screen until the shown box is clicked; then they go to the box.
    Probe& p = add("p", {label("bg").at(0, 0, 9000, 6000), pictureBox("box").at(1500, 1500, 1200, 600).hidden(),
                         label("res", "0").in("box").at(100, 100, 300, 300)});
    listen(p, {"bg"});
    h.desk.start("p");
    h.key('A');
    h.c("p", "box").setVisible(true);
    h.key('B');
    h.clickAt("p", 100, 100);  // elsewhere: the screen keeps the keys
    h.key('C');
    h.click("p", "res");  // a label inside the box focuses the box
    h.key('D');
    EXPECT_EQ(heard, (Strings{"p:key 65", "p:key 66", "p:move bg", "p:click bg", "p:key 67"}));
}

TEST_F(Input, AFocusedTextBoxGetsTheCharacterKeysThroughItsKeyPressWhichMaySwallowThem) {
    // KeyPress sees every character first; setting it to 0 keeps it out of the box. The screen hears no KeyDown.
    Probe& p = add("p", {textBox("box").at(0, 0, 3000, 300)});
    listen(p, {});
    p.onKeyPress("box", [this](int& ch) {
        heard.push_back(std::string("press ") + static_cast<char>(ch));
        if (ch == 'x') ch = 0;
    });
    h.desk.start("p");
    h.key('A');  // not yet focused: the screen hears it
    h.type("p", "box", "axb");
    EXPECT_EQ(h.c("p", "box").text(), "ab");
    h.key('B');
    EXPECT_EQ(heard, (Strings{"p:key 65", "press a", "press x", "press b"}));
}

TEST_F(Input, NothingOfAHandlersScreenChangesAfterItOpensAnotherScreen) {
    // open() is the handler's last step: what follows it does not run, and only the first opening counts.
    Probe& a = add("a", {label("L", "design").at(0, 0, 1500, 600), timer("T", 100, false)});
    add("b", {});
    add("c", {});
    a.onClick("L", [&a] {
        a["L"].setCaption("before");
        a.open("b");
        a["L"].setCaption("after");
        a["T"].setEnabled(true);
        a.desktop().stage = 3;
        a.note = "after";
        a.open("c");
    });
    h.desk.start("a");
    h.click("a", "L");
    EXPECT_EQ(h.openNames(), (Strings{"a", "b"}));
    EXPECT_EQ(h.caption("a", "L"), "before");
    EXPECT_FALSE(h.c("a", "T").enabled());
    EXPECT_EQ(h.desk.stage, 0);
    EXPECT_EQ(a.note, "");
}

TEST_F(Input, EndClosesEveryScreenAndNothingOfTheHandlerRunsAfterIt) {
    // End ends the program at once, from any handler; input and time then do nothing.
    Probe& a = add("a", {label("L").at(0, 0, 1500, 600), timer("T", 100, true)});
    Probe& b = add("b", {label("End", "END").at(0, 0, 1500, 600)});
    int ticks = 0;
    a.onTimer("T", [&] { ++ticks; });
    a.onClick("L", [&a] { a.open("b"); });
    b.onClick("End", [&b] {
        b.desktop().end();
        b.note = "after";
    });
    h.desk.start("a");
    h.click("a", "L");
    h.click("b", "End");
    EXPECT_TRUE(h.host.quitCalled);
    EXPECT_TRUE(h.desk.ended());
    EXPECT_TRUE(h.openNames().empty());
    EXPECT_EQ(b.note, "");
    const int before = ticks;
    h.advance(1000);
    EXPECT_EQ(ticks, before);
    EXPECT_EQ(h.host.logged("end"), Strings{"end"});
}

TEST_F(Input, ADragAsksForAWindowMoveOnlyFromItsOwnControlAndTheTopScreen) {
    // MouseMove with the left button held on a drag control hands the window to the host.
    Probe& a = add("a", {label("strip").at(0, 0, 9000, 300), label("body").at(0, 1000, 9000, 300)});
    add("b", {});
    a.dragWindowBy("strip");
    h.desk.start("a");
    h.desk.mouseMove(a, 100, 100, 0, false);  // no button: no move
    h.drag("a", "body");
    EXPECT_TRUE(h.host.logged("move").empty());
    h.drag("a", "strip");
    EXPECT_EQ(h.host.logged("move"), Strings{"move a"});
    h.desk.open("b");
    h.drag("a", "strip");
    EXPECT_EQ(h.host.logged("move"), Strings{"move a"});
}

}  // namespace
}  // namespace vl::test
