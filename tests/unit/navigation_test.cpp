// Keyboard navigation: the arrow keys and Tab move a mark over the clickable
// controls in reading order, Return, Enter and Space click it, Escape is the
// close box; the games keep their keys and no letter ever navigates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/key_codes.h"
#include "support/harness.h"
#include "support/probe.h"

namespace vl::test {
namespace {

using Strings = std::vector<std::string>;

std::string marked(Harness& h, std::string_view screen) {
    const Screen& s = h.screen(screen);
    return s.mark() < 0 ? "" : s.control(s.mark()).name();
}

// The names the mark visits for a run of keys, one after each key.
Strings walk(Harness& h, std::string_view screen, const std::vector<int>& keys, bool shift = false) {
    Strings seen;
    for (int k : keys) {
        h.key(k, shift);
        seen.push_back(marked(h, screen));
    }
    return seen;
}

TEST(Navigation, TheMarkVisitsTheClickableControlsInReadingOrderAndWraps) {
    // Top to bottom, then left to right; the close box is left to Escape.
    const struct {
        const char* screen;
        int cleared;  // for the level map
        Strings order;
    } cases[] = {
        {"main", 0, {"Label3", "Label2", "Label4", "Label6", "Label5"}},
        {"gemenu", 0, {"Label5", "Label1", "Label6"}},
        {"rpmap", 0, {"lev1", "lev3", "lev5", "lev4", "lev2"}},
        {"rpmap", 2, {"lev3", "lev5", "lev4"}},  // hidden levels are skipped
        {"info", 0, {"Label7", "Label8"}},       // the address box lies below the short window
        {"yscore", 0, {"Label6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        Harness h;
        h.desk.cleared = c.cleared;
        h.start(c.screen);
        h.advance(20);
        const int n = static_cast<int>(c.order.size());
        Strings forward = c.order, backward;
        forward.push_back(c.order.front());  // wraps to the first
        for (int i = n - 1; i >= 0; --i) backward.push_back(c.order[static_cast<std::size_t>(i)]);
        backward.push_back(c.order.back());

        EXPECT_EQ(marked(h, c.screen), "");  // nothing shows until the first key
        EXPECT_EQ(walk(h, c.screen, std::vector<int>(n + 1, key::down)), forward);
        for (int k : {key::tab, key::right}) {
            Harness again;
            again.desk.cleared = c.cleared;
            again.start(c.screen);
            again.advance(20);
            EXPECT_EQ(walk(again, c.screen, std::vector<int>(n + 1, k)), forward);
        }
        // Backwards from the first: Up, Left and Shift+Tab wrap to the last.
        EXPECT_EQ(walk(h, c.screen, std::vector<int>(n + 1, key::up)), backward);
        EXPECT_EQ(walk(h, c.screen, {key::right, key::left}), (Strings{c.order.front(), c.order.back()}));
        EXPECT_EQ(walk(h, c.screen, {key::tab}), Strings{c.order.front()});
        EXPECT_EQ(walk(h, c.screen, {key::tab}, true), Strings{c.order.back()});
    }
}

TEST(Navigation, TheFirstKeyMarksTheFirstControlWhicheverWayItPoints) {
    for (int k : {key::up, key::left, key::down, key::right, key::tab}) {
        for (bool shift : {false, true}) {
            Harness h;
            h.start("main");
            h.key(k, shift);
            EXPECT_EQ(marked(h, "main"), "Label3") << k << " shift " << shift;
        }
    }
}

TEST(Navigation, ReturnEnterAndSpaceClickTheMarkedControlThroughItsClickHandler) {
    // Down, Return on the title menu; Down, Down, Return on the mode select: the lanes game.
    Harness h;
    h.start("main");
    h.key(key::enter);  // nothing marked yet: nothing happens
    h.key(key::space);
    EXPECT_EQ(h.openNames(), Strings{"main"});
    h.key(key::down);
    h.key(key::enter);
    ASSERT_EQ(h.openNames(), Strings{"gemenu"});
    EXPECT_EQ(marked(h, "gemenu"), "");  // a fresh opening starts without a mark
    h.key(key::down);
    h.key(key::down);
    h.key(key::enter);
    EXPECT_EQ(h.openNames(), Strings{"vlns"});

    // Space does what Return does; the credits link opens the credits over the menu.
    Harness s;
    s.start("main");
    for (int i = 0; i < 5; ++i) s.key(key::down);
    ASSERT_EQ(marked(s, "main"), "Label5");
    s.key(key::space);
    EXPECT_EQ(s.openNames(), (Strings{"main", "ending"}));

    // A level picture by keys starts its battle, as its click does.
    Harness m;
    m.start("rpmap");
    m.advance(20);
    m.key(key::down);
    m.key(key::down);
    m.key(key::enter);
    EXPECT_EQ(m.openNames(), Strings{"rpgtyp"});
    EXPECT_EQ(m.desk.stage, 3);
}

TEST(Navigation, EscapeDoesWhatTheCloseBoxDoesOnEveryScreen) {
    // The same outcome as the close box's click, score files included.
    const struct {
        const char* screen;
        Strings open;  // empty: the game ended
    } cases[] = {
        {"main", {}},          {"gemenu", {"main"}}, {"vlns", {"main"}},   {"zevoruvi", {"main"}},
        {"trng", {"main"}},    {"rpmap", {"main"}},  {"rpgtyp", {"rpmap"}}, {"yscore", {"main"}},
        {"info", {"main"}},    {"stats", {"yscore"}},  {"gameover", {"gameover"}},  // the notice ends by itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        Harness h;
        h.dir.write("vlnscore.vrln", "700\r\n");
        h.dir.write("hitscore.vrln", "800\r\n");
        h.start(c.screen);
        h.advance(1500);
        h.keys("QAZWSX");
        h.key(key::escape);
        EXPECT_EQ(h.openNames(), c.open);
        EXPECT_EQ(h.desk.ended(), c.open.empty());
        EXPECT_EQ(h.dir.read("vlnscore.vrln"), "700\r\n");
        EXPECT_EQ(h.dir.read("hitscore.vrln"), "800\r\n");
    }
    // The credits' Escape is their "END"; under them the title menu hears nothing.
    Harness h;
    h.start("main");
    h.click("main", "Label5");
    h.key(key::escape);
    EXPECT_TRUE(h.desk.ended());
}

// Every label's caption and place, every control's state: what a game is made of.
std::string snapshot(Screen& s) {
    std::string out;
    for (const Control& c : s.controls())
        out += c.name() + "=" + c.caption() + "@" + std::to_string(c.left()) + (c.visible() ? "v" : "h") +
               (c.enabled() ? "e" : "d") + ";";
    return out;
}

TEST(Navigation, TheGamesKeepTheirKeysAndNoNavigationKeyTouchesThem) {
    // The same strikes with and without navigation keys between them leave the same game.
    const std::vector<int> navigation = {key::tab, key::up, key::down, key::left, key::right, key::enter};
    for (const char* game : {"vlns", "zevoruvi", "trng", "rpgtyp"}) {
        SCOPED_TRACE(game);
        auto play = [&](bool letters, bool withNavigation) {
            Harness h;
            h.start(game);
            for (int round = 0; round < 30; ++round) {
                h.advance(70);
                for (int code = 'A'; code <= 'Z' && h.isOpen(game); ++code) {  // won: the map has keys of its own
                    if (letters) h.key(code);
                    if (withNavigation)
                        for (int k : navigation) h.key(k, round % 2 == 1);
                }
                // Space too, but in the battle: there it is the spell (tested below).
                if (game != std::string("rpgtyp") && withNavigation && h.isOpen(game)) h.key(key::space);
            }
            EXPECT_EQ(h.screen(game).mark(), -1);
            return h.isOpen(game) ? snapshot(h.screen(game)) : h.openNames().front();
        };
        const std::string plain = play(true, false);
        EXPECT_EQ(play(true, true), plain);
        EXPECT_EQ(play(false, true), play(false, false));
        EXPECT_NE(plain, play(false, false));  // the letters did strike
    }
}

TEST(Navigation, NoLetterMovesTheMarkOrClicks) {
    Harness h;
    h.start("main");
    for (int code = 'A'; code <= 'Z'; ++code) h.key(code);
    EXPECT_EQ(marked(h, "main"), "");
    h.key(key::down);
    for (int code = 'A'; code <= 'Z'; ++code) h.key(code, true);
    EXPECT_EQ(marked(h, "main"), "Label3");
    EXPECT_EQ(h.openNames(), Strings{"main"});
}

TEST(Navigation, SpaceCastsTheBattleSpellOnceAsItsClickDoes) {
    // The battle's spell key: no letter uses it; a greyed spell ignores it like a click.
    Harness h;
    h.desk.stage = 4;
    h.start("rpgtyp");
    h.advance(3000);  // 200 - 3 x 20
    ASSERT_EQ(h.caption("rpgtyp", "hp"), "140");
    h.key(key::space);
    EXPECT_EQ(h.caption("rpgtyp", "hp"), "190");
    EXPECT_EQ(h.c("rpgtyp", "Line10").x2(), 2240 - 600 + 500);
    EXPECT_FALSE(h.c("rpgtyp", "hpup").enabled());
    h.key(key::space);
    h.click("rpgtyp", "hpup");
    EXPECT_EQ(h.caption("rpgtyp", "hp"), "190");
}

TEST(Navigation, TheCreditsEndIsMarkedOnlyOnceTheWindowHasGrownToIt) {
    // "END" at 7800 comes into reach on the 139th tick of the roll, as for the mouse.
    Harness h;
    h.start("ending");
    h.advance(13800);
    ASSERT_EQ(h.screen("ending").height(), 7800);
    h.key(key::down);
    h.key(key::enter);
    EXPECT_EQ(marked(h, "ending"), "");
    EXPECT_FALSE(h.desk.ended());
    h.advance(100);
    h.key(key::down);
    EXPECT_EQ(marked(h, "ending"), "Label11");
    h.key(key::enter);
    EXPECT_TRUE(h.desk.ended());
}

TEST(Navigation, AMarkedTextBoxTakesTheKeysUntilTabLeavesIt) {
    // After "OK!" the address box joins the stops; there the keys but Tab and Escape are its own.
    Harness h;
    h.start("info");
    h.key(key::down);
    h.key(key::enter);  // "OK!"
    ASSERT_EQ(h.screen("info").height(), 7890);
    EXPECT_EQ(walk(h, "info", {key::tab, key::tab}), (Strings{"Label8", "Text1"}));
    Screen& info = h.screen("info");
    EXPECT_EQ(info.focus(), &info["Text1"]);
    EXPECT_EQ(walk(h, "info", {key::down, key::up, key::space, key::enter}), Strings(4, "Text1"));
    EXPECT_EQ(h.openNames(), Strings{"info"});  // Return went to the box, not to a click
    h.key(key::tab);
    EXPECT_EQ(marked(h, "info"), "Label7");  // wrapped
    EXPECT_EQ(info.focus(), nullptr);
    EXPECT_EQ(walk(h, "info", {key::tab}, true), Strings{"Text1"});
    EXPECT_EQ(walk(h, "info", {key::tab}, true), Strings{"Label8"});
    // A click into the box moves a shown mark there; Escape still leaves.
    h.type("info", "Text1", "x");
    EXPECT_EQ(marked(h, "info"), "Text1");
    h.key(key::escape);
    EXPECT_EQ(h.openNames(), Strings{"main"});
}

TEST(Navigation, OnlyControlsAPlayerCouldClickAreStops) {
    // Hidden, disabled, handler-less, boxed in a hidden picture box or out of the window: skipped.
    Harness h{Harness::NoScreens{}};
    Probe& p = h.desk.add<Probe>(Design{window("p"), {
        label("plain", "no handler").at(0, 0, 600, 300),
        label("off", "disabled").at(0, 400, 600, 300).disabled(),
        label("ghost", "hidden").at(0, 800, 600, 300).hidden(),
        pictureBox("box").at(0, 1200, 2000, 1000).hidden(),
        label("inbox", "in box").in("box").at(0, 0, 600, 300),
        label("below", "below").at(0, 6000, 600, 300),
        image("right", "enemy").at(3000, 1500, 400, 400),
        label("left", "left").at(1000, 1500, 600, 300),
        closeBox("x", 8700, 120),
        label("top", "top").at(5000, 100, 600, 300),
    }});
    Strings clicked;
    for (const char* c : {"plain", "off", "ghost", "inbox", "below", "right", "left", "x", "top"})
        if (std::string(c) != "plain") p.onClick(c, [&clicked, c] { clicked.push_back(c); });
    h.desk.start("p");
    EXPECT_EQ(walk(h, "p", {key::down, key::down, key::down, key::down}), (Strings{"top", "left", "right", "top"}));

    p["box"].setVisible(true);  // its label comes into play, in reading order
    p["off"].setEnabled(true);
    EXPECT_EQ(walk(h, "p", {key::down, key::down, key::down, key::down}), (Strings{"off", "inbox", "left", "right"}));
    h.key(key::enter);
    EXPECT_EQ(clicked, Strings{"right"});
    p["right"].setVisible(false);  // a mark on a control gone from view clicks nothing
    h.key(key::enter);
    EXPECT_EQ(clicked, Strings{"right"});
}

TEST(Navigation, AClickByNameTakesTheSameRulesAsTheMouse) {
    // What a screen reader's press does: the top screen only, a control in reach, the close box too.
    Harness h;
    h.start("main");
    // canClick tells beforehand what a click will do (a screen reader's enabled state).
    auto press = [](Harness& on, const char* screen, const char* name) {
        const bool can = on.desk.canClick(on.screen(screen), on.c(screen, name));
        const bool ran = on.desk.click(on.screen(screen), on.c(screen, name));
        EXPECT_EQ(can, ran) << screen << " " << name;
        return ran;
    };
    EXPECT_TRUE(h.desk.canClick(h.screen("main"), h.c("main", "Label3")));
    h.click("main", "Label5");  // the credits over the menu
    for (const char* covered : {"Label3", "Label5", "Label1"}) EXPECT_FALSE(press(h, "main", covered)) << covered;
    EXPECT_FALSE(press(h, "ending", "Label11"));  // below the window's edge
    EXPECT_EQ(h.openNames(), (Strings{"main", "ending"}));
    h.advance(13800);  // the roll's 138th tick: the edge just reaches the top of "END"
    EXPECT_FALSE(h.desk.canClick(h.screen("ending"), h.c("ending", "Label11")));
    h.advance(100);
    EXPECT_TRUE(press(h, "ending", "Label11"));
    EXPECT_TRUE(h.desk.ended());

    Harness g;
    g.start("gemenu");
    EXPECT_FALSE(press(g, "gemenu", "Label7"));  // a caption with no click
    EXPECT_TRUE(press(g, "gemenu", "Label4"));   // the close box
    EXPECT_EQ(g.openNames(), Strings{"main"});
}

TEST(Navigation, MovingTheMarkRepaintsWhereItWasAndWhereItGoes) {
    Harness h;
    h.start("main");
    Screen& s = h.screen("main");
    s.takeDamage();
    h.key(key::down);
    h.key(key::down);
    const Damage d = s.takeDamage();
    auto covered = [&](const char* name) {
        const Rect r = s[name].bounds();
        for (const Rect& a : d.rects)
            if (a.left < r.left && a.top < r.top && a.right() > r.right() && a.bottom() > r.bottom()) return true;
        return false;
    };
    EXPECT_TRUE(covered("Label3"));
    EXPECT_TRUE(covered("Label2"));
    EXPECT_FALSE(covered("Label4"));
}

}  // namespace
}  // namespace vl::test
