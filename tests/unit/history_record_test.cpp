#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/key_codes.h"
#include "support/harness.h"

using vl::test::Harness;
using vl::history::Game;
using vl::history::LetterFigures;

namespace {

// A draw that picks the letter: the whole part of r x 26, plus 1.
double drawOf(char letter) { return (letter - 'A' + 0.5) / 26.0; }

void strikeShown(Harness& h, const char* screen, const char* label = "typ") { h.key(h.caption(screen, label)[0]); }

// A letter key none of the lanes shows.
char notShown(Harness& h) {
    for (char k = 'A'; k <= 'Z'; ++k) {
        bool shown = false;
        for (const char* l : {"typ1", "typ2", "typ3"}) shown = shown || h.caption("vlns", l)[0] == k;
        if (!shown) return k;
    }
    return 0;
}

}  // namespace

TEST(History, EveryModeRecordsOneGameWhenItEndsHoweverItEnds) {
    // Each game's end hands the host one record: its mode, how it ended, the score it shows,
    // the level, its strikes and wrong keys, and how long it ran.
    struct Case {
        const char* name;
        std::function<void(Harness&)> play;
        Game want;
    };
    const Case cases[] = {
        {"lanes closed",
         [](Harness& h) {
             h.start("vlns");
             h.advance(1000);
             strikeShown(h, "vlns", "typ1");
             h.key(notShown(h));
             h.click("vlns", "Label5");
         },
         {0, "lanes", 1.0, 100, 1, 1, 1, "closed", {}}},
        {"lanes ended with the program (a logout, a kill)",
         [](Harness& h) {
             h.start("vlns");
             h.advance(1000);
             strikeShown(h, "vlns", "typ1");
             h.desk.end();
         },
         {0, "lanes", 1.0, 100, 1, 0, 1, "closed", {}}},
        {"lanes over", [](Harness& h) { h.start("vlns"), h.advance(19600); }, {0, "lanes", 19.6, 0, 0, 0, 1, "over", {}}},
        {"lanes cleared",
         [](Harness& h) {
             h.start("vlns");
             h.c("vlns", "scr").setCaption("29900");
             h.advance(10);
             strikeShown(h, "vlns", "typ2");
             h.advance(10);
             strikeShown(h, "vlns", "typ3");  // after the clear: no longer a game
         },
         {0, "lanes", 0.02, 30000, 1, 0, 9, "cleared", {}}},
        {"sprint over",
         [](Harness& h) {
             h.start("zevoruvi");
             h.advance(10);
             for (int i = 0; i < 3; ++i) strikeShown(h, "zevoruvi"), h.advance(10);
             h.advance(59970);
             h.click("zevoruvi", "close");  // during the result box: the game is already recorded
         },
         {0, "sprint", 60.0, 150, 3, 0, 0, "over", {}}},
        {"sprint closed",
         [](Harness& h) {
             h.start("zevoruvi");
             h.advance(2500);
             h.key('A' + (h.caption("zevoruvi", "typ")[0] - 'A' + 1) % 26);
             h.key(vl::key::escape);  // a close request runs the close box
         },
         {0, "sprint", 2.5, 0, 0, 1, 0, "closed", {}}},
        {"sprint ended with the program",
         [](Harness& h) { h.start("zevoruvi"), h.advance(1500), strikeShown(h, "zevoruvi"), h.desk.end(); },
         {0, "sprint", 1.5, 50, 1, 0, 0, "closed", {}}},
        {"sprint over, then the program ended during the result",
         [](Harness& h) { h.start("zevoruvi"), h.advance(60000), h.desk.end(); },
         {0, "sprint", 60.0, 0, 0, 0, 0, "over", {}}},
        {"battle won",
         [](Harness& h) {
             h.desk.stage = 1;
             h.start("rpgtyp");
             h.advance(10);
             for (int i = 0; i < 10; ++i) strikeShown(h, "rpgtyp"), h.advance(10);
         },
         {0, "battle", 0.11, 50, 10, 0, 1, "won", {}}},
        {"battle lost", [](Harness& h) { h.desk.stage = 1, h.start("rpgtyp"), h.advance(40010); },
         {0, "battle", 40.0, 0, 0, 0, 1, "lost", {}}},
        {"battle closed",
         [](Harness& h) {
             h.desk.stage = 3;
             h.start("rpgtyp");
             h.advance(10);
             for (int i = 0; i < 2; ++i) strikeShown(h, "rpgtyp"), h.advance(10);
             h.click("rpgtyp", "hpup");  // the spell is no strike
             h.click("rpgtyp", "Label2");
         },
         {0, "battle", 0.03, 10, 2, 0, 3, "closed", {}}},
        {"battle ended with the program",
         [](Harness& h) { h.desk.stage = 2, h.start("rpgtyp"), h.advance(10), strikeShown(h, "rpgtyp"), h.desk.end(); },
         {0, "battle", 0.01, 5, 1, 0, 2, "closed", {}}},
        {"training cleared",
         [](Harness& h) {
             h.start("trng");
             h.c("trng", "scr").setCaption("9950");
             h.advance(10);
             strikeShown(h, "trng");
             h.advance(1520);
         },
         {0, "training", 1.52, 10000, 1, 0, 0, "cleared", {}}},
        {"training closed",
         [](Harness& h) {
             h.start("trng");
             h.advance(10);
             h.click("trng", "Label1");
         },
         {0, "training", 0.01, 0, 0, 0, 0, "closed", {}}},
        {"training ended with the program", [](Harness& h) { h.start("trng"), h.advance(700), h.desk.end(); },
         {0, "training", 0.7, 0, 0, 0, 0, "closed", {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        c.play(h);
        h.advance(5000);  // whatever follows records nothing more
        ASSERT_EQ(h.host.games.size(), 1u);
        const Game& g = h.host.games[0];
        EXPECT_EQ(g.mode, c.want.mode);
        EXPECT_EQ(g.outcome, c.want.outcome);
        EXPECT_DOUBLE_EQ(g.seconds, c.want.seconds);
        EXPECT_EQ(g.score, c.want.score);
        EXPECT_EQ(g.level, c.want.level);
        EXPECT_EQ(g.strokes, c.want.strokes);
        EXPECT_EQ(g.misses, c.want.misses);
        EXPECT_EQ(g.started, h.host.utcNow - static_cast<std::int64_t>(c.want.seconds));
    }
}

TEST(History, EachLetterCountsItsShowingsStrikesPaintToKeyTimesAndTheWrongKeysPressedMeanwhile) {
    // C shows at 10 and is struck at 250; H shows at 260, Q is pressed for it, H is struck at
    // 400; Z shows at 410. A key that is no letter is no wrong key. Without the host's times a
    // strike still counts, untimed.
    for (const bool timed : {true, false}) {
        SCOPED_TRACE(timed);
        Harness h;
        h.host.timesLetters = timed;
        h.host.draws = {drawOf('C'), drawOf('H'), drawOf('Z')};
        h.start("zevoruvi");
        h.advance(250);
        h.key('C');
        h.advance(50);
        h.key('Q');
        h.key(vl::key::space);
        h.advance(100);
        h.key('H');
        h.advance(100);
        h.click("zevoruvi", "close");
        ASSERT_EQ(h.host.games.size(), 1u);
        const Game& g = h.host.games[0];
        EXPECT_EQ(g.strokes, 2);
        EXPECT_EQ(g.misses, 1);
        const int t = timed ? 1 : 0;
        EXPECT_EQ(g.letters, (std::map<char, LetterFigures>{
                                 {'C', {1, 1, t, t * 240, {}}},
                                 {'H', {1, 1, t, t * 140, {{'Q', 1}}}},
                                 {'Z', {1, 0, 0, 0, {}}},
                             }));
    }
}

TEST(History, ALetterStruckAgainBeforeTheNextRefreshCountsAsShownAgain) {
    // Until the refresh the old letter strikes again: each strike is of a letter on show.
    Harness h;
    h.host.draws = {drawOf('K'), drawOf('K'), drawOf('K'), drawOf('B')};
    h.start("zevoruvi");
    h.advance(100);
    h.key('K');
    h.advance(5);
    h.key('K');
    h.advance(5);  // t = 110: the refresh shows K once more
    h.advance(20);
    h.key('K');
    h.click("zevoruvi", "close");
    ASSERT_EQ(h.host.games.size(), 1u);
    const LetterFigures& k = h.host.games[0].letters.at('K');
    EXPECT_EQ((std::pair{k.shown, k.struck}), (std::pair{3, 3}));
    EXPECT_EQ(k.totalMs, 90 + 5 + 20);
}

TEST(History, TheLetterLabelCountsEachAppearanceTheSameLetterDrawnAgainIncludedAndNoneAfterTheEnd) {
    // What a reader speaks follows this count: a caption that stays K after K was struck does
    // not tell that K was drawn again; a key after the game's end draws nothing.
    Harness h;
    h.host.draws = {drawOf('K'), drawOf('K'), drawOf('B')};
    h.start("zevoruvi");
    h.advance(100);
    const vl::Control& typ = h.c("zevoruvi", "typ");
    const auto first = typ.appearances();
    EXPECT_GE(first, 1u);
    h.key('K');
    h.advance(10);
    EXPECT_EQ((std::pair{typ.caption(), typ.appearances()}), (std::pair{std::string("K"), first + 1}));
    h.key('Q');
    h.advance(50);
    EXPECT_EQ(typ.appearances(), first + 1) << "a wrong key draws nothing";
    h.key('K');
    h.advance(10);
    EXPECT_EQ((std::pair{typ.caption(), typ.appearances()}), (std::pair{std::string("B"), first + 2}));
    h.advance(61000);  // the result is on show
    const auto ended = typ.appearances();
    h.keys(typ.caption());
    h.advance(100);
    EXPECT_EQ(typ.appearances(), ended);
}

TEST(History, AWrongKeyInTheLanesCountsForEveryLetterOnShowAndAMissedLetterIsShownAgain) {
    Harness h;
    h.start("vlns");
    h.advance(10);
    const char wrong = notShown(h);
    const std::string shown = h.caption("vlns", "typ1") + h.caption("vlns", "typ2") + h.caption("vlns", "typ3");
    h.key(wrong);
    h.advance(9790);  // t = 9800: lane 2 missed its letter, which comes back
    h.click("vlns", "Label5");
    ASSERT_EQ(h.host.games.size(), 1u);
    const Game& g = h.host.games[0];
    EXPECT_EQ(g.misses, 1);
    for (char l : shown) EXPECT_EQ(g.letters.at(l).pressed, (std::map<char, int>{{wrong, 1}})) << l;
    EXPECT_EQ(g.letters.at(shown[1]).shown, 2);
    EXPECT_EQ(g.letters.at(shown[0]).shown, 1);
}
