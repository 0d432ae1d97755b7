/*
 * Tests which spoken announcements the headless host collects as games end, levels change or the
 * score screen opens. Each story plays on a fresh harness with keys, clicks and simulated time,
 * then compares the host's whole announced list with the expected one. An extra, missing or
 * reordered announcement therefore fails the story.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/harness.h"

using vl::Politeness;
using vl::test::Harness;
using Said = vl::HeadlessHost::Announcement;

namespace vl {
// Defined in vl so gtest finds it by argument-dependent lookup when a comparison fails; any
// politeness other than assertive prints as polite.
void PrintTo(const HeadlessHost::Announcement& a, std::ostream* os) {
    *os << a.screen << " " << (a.politeness == Politeness::Assertive ? "assertive" : "polite") << " \"" << a.text << '"';
}
}  // namespace vl

namespace {

// Presses the key of the letter a label shows.
void strike(Harness& h, const char* screen, const char* letter) { h.key(h.caption(screen, letter)[0]); }

}  // namespace

TEST(Announcements, EachMomentAPlayerMustHearIsSaidOnceWithItsTextAndUrgency) {
    // Results interrupt (assertive), the rest waits its turn (polite); the texts are what the
    // labels show at that moment, and nothing is said between the moments.
    const Politeness polite = Politeness::Polite, assertive = Politeness::Assertive;
    struct Story {
        const char* name;
        std::function<void(Harness&)> play;
        std::vector<Said> said;
    };
    // Each story runs on its own Harness, so no announcement carries over from the one before.
    const Story stories[] = {
        {"a sprint of 42 strokes ends and the title menu returns",
         [](Harness& h) {
             h.start("zevoruvi");
             h.advance(10);
             for (int i = 0; i < 42; ++i) strike(h, "zevoruvi", "typ");  // all before the next refresh
             h.advance(64000);
         },
         {{"zevoruvi", "あなたの成績 42回 GOOD", assertive}}},
        {"a sprint of 150 strokes ends in the credits",
         [](Harness& h) {
             h.start("zevoruvi");
             h.advance(10);
             for (int i = 0; i < 150; ++i) strike(h, "zevoruvi", "typ");
             h.advance(61000);
         },
         {{"zevoruvi", "あなたの成績 150回 WONDERFUL", assertive}}},
        {"the lanes reach 3000",
         [](Harness& h) {
             h.start("vlns");
             // A lane strike is worth 100, so one strike from 2900 reaches 3000 and brings level
             // 2.
             h.c("vlns", "scr").setCaption("2900");
             h.advance(10);
             strike(h, "vlns", "typ1");
             h.advance(1000);
         },
         {{"vlns", "LEVEL 2", polite}}},
        {"the lanes are left alone until the game is over",
         [](Harness& h) {
             h.start("vlns");
             // With no keys the three misses run out and the game-over screen takes over at 19.6
             // s.
             h.advance(19600);
         },
         {{"vlns", "MISS 3", polite},
          {"vlns", "MISS 2", polite},
          {"vlns", "MISS 1", polite},
          {"vlns", "MISS 0", polite},
          {"gameover", "GAME OVER", assertive}}},
        {"the lanes reach 30000 and stand for 3 s",
         [](Harness& h) {
             h.start("vlns");
             // 29900 plus one strike reaches 30000; the 10 + 2990 ms after it make the 3 s the
             // clear needs.
             h.c("vlns", "scr").setCaption("29900");
             h.advance(10);
             strike(h, "vlns", "typ1");
             h.advance(2990);
         },
         {{"vlns", "LEVEL 9", polite}, {"vlns", "CLEAR!! SCORE 30000", assertive}}},
        {"a battle of level 3 is won",
         [](Harness& h) {
             h.desk.stage = 3;
             h.start("rpgtyp");
             // Thirty clicks at attack 5 bring level 3's 150 enemy HP to 0, and the 10 ms check
             // inside the next second wins.
             for (int i = 0; i < 30; ++i) h.click("rpgtyp", "typ");
             h.advance(1000);
         },
         {{"rpgtyp", "LEVEL3 CLEAR!!", assertive}}},
        {"a battle of level 1 is lost",
         [](Harness& h) {
             h.desk.stage = 1;
             h.start("rpgtyp");
             // Level 1 drains 5 of 200 hit points a second, so the loss comes at 40 s, inside this
             // 41 s.
             h.advance(41000);
         },
         {{"gameover", "GAME OVER", assertive}}},
        {"the score screen opens",
         [](Harness& h) {
             // The score screen reads both files and says the two scores in one polite
             // announcement.
             h.dir.write("vlnscore.vrln", "6000\r\n");
             h.dir.write("hitscore.vrln", "7500\r\n");
             h.start("yscore");
             h.advance(1000);
         },
         {{"yscore", "VRLN'S1 SYSTEM your score 6000, ZEVORUVI TYPE your score 7500", polite}}},
    };
    for (const Story& s : stories) {
        SCOPED_TRACE(s.name);
        Harness h;
        s.play(h);
        // Comparing whole vectors checks count and order as well as each text.
        EXPECT_EQ(h.host.announced, s.said);
    }
}

TEST(Announcements, TheSprintSaysNothingBeforeItsTimeRunsOut) {
    // The result comes at 60 s exactly, with the result box.
    Harness h;
    h.start("zevoruvi");
    // 10 ms short of the 60 s limit.
    h.advance(59990);
    EXPECT_TRUE(h.host.announced.empty());
    h.advance(10);
    ASSERT_EQ(h.host.announced.size(), 1u);
    EXPECT_EQ(h.host.announced[0].text, "あなたの成績 0回 POOR");
    // The result box shows in the same step as the announcement.
    EXPECT_TRUE(h.c("zevoruvi", "Picture1").visible());
}
