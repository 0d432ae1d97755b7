#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "support/harness.h"

using vl::test::Harness;

namespace {

constexpr double kK = 10.5 / 26, kB = 1.5 / 26;

// Plays a little script on the top screen: a capital is its key, a small letter the
// same key with Shift held, '^' Shift alone, a digit its key, '.' 10 ms of time.
void play(Harness& h, const std::string& script) {
    for (char ch : script) {
        if (ch == '.') h.advance(10);
        else if (ch == '^') h.key(16, true);
        else if (std::islower(static_cast<unsigned char>(ch))) h.key(std::toupper(static_cast<unsigned char>(ch)), true);
        else h.key(ch);
    }
}

// Opens training with "K" on show, the following draws all "B".
void openOnK(Harness& h) {
    h.host.draws = {kK, kB, kB, kB, kB};
    h.start("trng");
    h.advance(10);
    ASSERT_EQ(h.caption("trng", "typ"), "K");
}

}  // namespace

TEST(Training, OnlyTheShownKeyScoresFiftyAndTheNextLetterShowsWithinTenMs) {
    // The strike test reads the caption: until the refresh the old letter strikes again;
    // wrong keys, Shift alone and digits do nothing; Shift with the letter strikes.
    const struct {
        const char* script;
        const char* score;
        const char* shown;  // 10 ms after the script
    } cases[] = {
        {"K", "50", "B"},
        {"KK", "100", "B"},  // twice before the refresh, as an auto-repeat can
        {"K.K", "50", "B"},  // after the refresh K is no longer on show
        {"K.B", "100", "B"},
        {"L", "0", "K"},
        {"^", "0", "K"},
        {"^k", "50", "B"},
        {"5", "0", "K"},
        {"LKL", "50", "B"},
        {"...", "0", "K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Harness h;
        openOnK(h);
        play(h, c.script);
        EXPECT_EQ(h.caption("trng", "scr"), c.score);
        h.advance(10);
        EXPECT_EQ(h.caption("trng", "typ"), c.shown);
    }
}

TEST(Training, TheLetterDriftsFromMinus480AndWrapsToMinus200AtThe3400Mark) {
    // +100 every 200 ms; the first position at 3400 or beyond becomes -200, then a 36-step lap.
    const struct {
        int ms;
        int left;
    } cases[] = {
        {0, -480},     {199, -480},  {200, -380},  {400, -280},  {7600, 3320},
        {7800, -200},  {8000, -100}, {14800, 3300}, {15000, -200}, {22200, -200},
    };
    Harness h;
    h.start("trng");
    int now = 0;
    for (const auto& c : cases) {
        h.advance(c.ms - now);
        now = c.ms;
        EXPECT_EQ(h.c("trng", "typ").left(), c.left) << "at " << c.ms << " ms";
    }
}

TEST(Training, TenThousandShowsTheInvitationAndTheModeSelectFollowsOneAndAHalfSecondsLater) {
    // From the first refresh at 10000 the box shows and the exit runs; re-enabling it on every
    // later refresh does not restart it; strikes in between still count.
    Harness h;
    h.start("trng");
    h.advance(10);
    const int shown = h.caption("trng", "typ")[0];
    for (int i = 0; i < 199; ++i) h.key(shown);  // all before the next refresh
    EXPECT_EQ(h.caption("trng", "scr"), "9950");
    h.advance(15);  // t = 25
    EXPECT_FALSE(h.c("trng", "Picture1").visible());
    h.key(h.caption("trng", "typ")[0]);
    EXPECT_EQ(h.caption("trng", "scr"), "10000");
    h.advance(4);  // t = 29: no refresh yet
    EXPECT_FALSE(h.c("trng", "Picture1").visible());
    h.advance(1);  // t = 30: the first refresh at 10000
    EXPECT_TRUE(h.c("trng", "Picture1").visible());
    EXPECT_EQ(h.caption("trng", "Label3"), "LET'S GO TO GAME");

    h.advance(700);
    h.key(h.caption("trng", "typ")[0]);
    EXPECT_EQ(h.caption("trng", "scr"), "10050");
    h.advance(799);  // t = 1529
    EXPECT_EQ(h.openNames(), (std::vector<std::string>{"trng"}));
    h.advance(1);  // t = 1530
    EXPECT_EQ(h.openNames(), (std::vector<std::string>{"gemenu"}));
}

TEST(Training, OpeningSeedsAndDrawsTheCloseBoxLeadsToTheTitleMenuAndTheTitleMovesTheWindow) {
    // Load sets the shared background, seeds the random source, then draws the first letter.
    Harness h;
    h.desk.sharedPicture = h.dir.file("fback.jpg");
    h.host.draws = {25.5 / 26};
    h.start("trng");
    EXPECT_EQ(h.screen("trng").picture(), h.dir.file("fback.jpg"));
    EXPECT_EQ(h.host.randomizeCount, 1);
    EXPECT_TRUE(h.host.draws.empty());
    EXPECT_EQ(h.caption("trng", "typ"), "A");  // the design letter until the first refresh
    h.advance(10);
    EXPECT_EQ(h.caption("trng", "typ"), "Z");

    h.drag("trng", "title");
    EXPECT_EQ(h.host.logged("move "), (std::vector<std::string>{"move trng"}));
    h.click("trng", "Label1");
    EXPECT_EQ(h.openNames(), (std::vector<std::string>{"main"}));
}

TEST(Training, TheKeyboardPictureReadsAsTheThreeLetterRowsWithTheHomeKeysMarked) {
    // Fixed labels: each row in keyboard order on screen; F and J white and underlined;
    // in the bottom row index 11 is N at 2400 and index 12 is B at 2040.
    Harness h;
    h.start("trng");
    struct Key {
        int left;
        std::string text;
    };
    std::vector<Key> rows[3];
    const int tops[3] = {2040, 2400, 2760};
    for (const vl::Control& c : h.screen("trng").controls()) {
        if (c.kind() != vl::Kind::Label || c.width() != 375) continue;
        for (int r = 0; r < 3; ++r)
            if (c.top() == tops[r]) rows[r].push_back({c.left(), c.caption()});
        EXPECT_TRUE(c.border() && c.transparent() && c.align() == vl::Align::Center) << c.caption();
        const bool home = c.caption() == "F" || c.caption() == "J";
        EXPECT_EQ(c.foreColor(), home ? vl::kWhite : vl::kBlack) << c.caption();
        EXPECT_EQ(c.font().underline, home) << c.caption();
    }
    const char* expected[3] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    for (int r = 0; r < 3; ++r) {
        std::sort(rows[r].begin(), rows[r].end(), [](const Key& a, const Key& b) { return a.left < b.left; });
        std::string text;
        for (const Key& k : rows[r]) text += k.text;
        EXPECT_EQ(text, expected[r]);
        for (std::size_t i = 1; i < rows[r].size(); ++i) EXPECT_EQ(rows[r][i].left - rows[r][i - 1].left, 360);
    }
    std::string byIndex;
    for (const vl::Control& c : h.screen("trng").controls())
        if (c.name() == "Label2") {
            EXPECT_EQ(c.index(), static_cast<int>(byIndex.size()));
            byIndex += c.caption();
        }
    EXPECT_EQ(byIndex, "DFGHJKLZXCVNBM");
    EXPECT_EQ(h.c("trng", "q").caption(), "Q");
    EXPECT_EQ(h.c("trng", "s").left(), 840);
}
