#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "modes/letters.h"
#include "support/harness.h"

using vl::test::Harness;
namespace letters = vl::letters;

TEST(Letters, ADrawIsTheWholePartOfRTimesNPlusOne) {
    // r in [0, 1) maps to 1..n; even the largest r below 1 stays within the table.
    const struct {
        double r;
        int n;
        int pick;
    } cases[] = {
        {0.0, 26, 1},          {0.999 / 26, 26, 1}, {1.0 / 26, 26, 2},  {0.5, 26, 14},
        {25.5 / 26, 26, 26},   {std::nextafter(1.0, 0.0), 26, 26},      {0.0, 7, 1},
        {0.7, 7, 5},           {0.99, 10, 10},      {0.5, 9, 5},
    };
    Harness h;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "r=" << c.r << " n=" << c.n);
        h.host.draws = {c.r};
        EXPECT_EQ(letters::draw(h.desk, c.n), c.pick);
        EXPECT_TRUE(h.host.draws.empty());  // exactly one value taken
    }
}

TEST(Letters, DrawsOfTwentySixAreEvenAndALetterCanFollowItself) {
    // Every letter about equally often (chi-square well inside chance), and repeats happen.
    Harness h;
    h.host.rng.reseed(7);
    constexpr int kTrials = 26000;
    std::array<int, 27> count{};
    int repeats = 0, last = 0;
    for (int i = 0; i < kTrials; ++i) {
        const int k = letters::draw(h.desk, 26);
        ASSERT_GE(k, 1);
        ASSERT_LE(k, 26);
        ++count[static_cast<std::size_t>(k)];
        repeats += k == last;
        last = k;
    }
    const double expected = kTrials / 26.0;
    double chi2 = 0;
    for (int k = 1; k <= 26; ++k) chi2 += std::pow(count[static_cast<std::size_t>(k)] - expected, 2) / expected;
    EXPECT_LT(chi2, 52.6);  // 25 degrees of freedom, p = 0.001
    // About one draw in 26 repeats the one before it.
    EXPECT_GT(repeats, 850);
    EXPECT_LT(repeats, 1150);
}

TEST(Letters, RefreshShowsTheTableLetterOfThePickAndAPickOfZeroLeavesTheCaption) {
    // The pick indexes the table from 1; 0 names no letter and the design letter stays.
    Harness h;
    h.start("trng");
    vl::Control& typ = h.c("trng", "typ");
    const struct {
        std::string_view table;
        int pick;
        const char* shown;
    } cases[] = {
        {letters::alphabet, 0, "A"},   {letters::alphabet, 11, "K"}, {letters::alphabet, 26, "Z"},
        {letters::topRow, 10, "P"},    {letters::homeRow, 9, "L"},   {letters::bottomRow, 5, "B"},
        {letters::bottomRow, 0, "B"},  {letters::homeRow, 1, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.table << " pick " << c.pick);
        letters::refresh(typ, c.table, c.pick);
        EXPECT_EQ(typ.caption(), c.shown);
    }
}

TEST(Letters, OnlyTheKeyOfTheShownTableLetterStrikes) {
    // The caption decides, not the pick: exactly one letter, of this table, and its key code.
    Harness h;
    h.start("trng");
    vl::Control& typ = h.c("trng", "typ");
    const struct {
        const char* caption;
        std::string_view table;
        int key;
        bool strikes;
    } cases[] = {
        {"K", letters::alphabet, 'K', true},
        {"K", letters::alphabet, 'L', false},
        {"K", letters::alphabet, 16, false},   // Shift on its own
        {"K", letters::alphabet, '5', false},
        {"K", letters::alphabet, 'k', false},  // not a key code of a letter key
        {"Q", letters::topRow, 'Q', true},
        {"M", letters::bottomRow, 'M', true},
        {"A", letters::bottomRow, 'A', false},  // not a letter of that table
        {"", letters::alphabet, 'A', false},
        {"KK", letters::alphabet, 'K', false},
        {"k", letters::alphabet, 'K', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.caption << "\" key " << c.key);
        typ.setCaption(c.caption);
        EXPECT_EQ(letters::strikes(typ, c.table, c.key), c.strikes);
    }
}
