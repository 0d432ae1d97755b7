// The opening logo: each step at its millisecond, then the title menu at 2.2 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

using vl::test::Harness;
using Strings = std::vector<std::string>;

const char* const kShown[] = {"o", "Line1", "Line2", "Line3", "x", "b", "e", "soft", "Line4", "Line5", "Line6"};

Strings visibleOnLogo(Harness& h) {
    Strings out;
    for (const char* c : kShown)
        if (h.c("oxbes", c).visible()) out.push_back(c);
    return out;
}

Strings enabledTimers(Harness& h) {
    Strings out;
    for (int n = 1; n <= 10; ++n)
        if (h.c("oxbes", "Timer" + std::to_string(n)).enabled()) out.push_back("Timer" + std::to_string(n));
    return out;
}

// Clicks on every control and on empty black, and a few keys: none of them may change anything.
void poke(Harness& h) {
    for (const char* c : kShown) {
        const vl::Rect r = h.c("oxbes", c).bounds();
        h.clickAt("oxbes", r.left + r.width / 2, r.top + r.height / 2);
    }
    h.clickAt("oxbes", 100, 100);
    h.keys("OXBE");
    h.key(27);
    h.key(13);
}

TEST(Logo, EachStepShowsAtItsMillisecondAndClicksOrKeysChangeNothing) {
    // One timer at a time; each tick changes what shows and hands over to the next.
    const struct {
        vl::Millis at;
        Strings shown;
        const char* running;
    } steps[] = {
        {0, {"o"}, "Timer1"},
        {199, {"o"}, "Timer1"},
        {200, {"o", "Line1", "Line2", "Line3"}, "Timer2"},
        {499, {"o", "Line1", "Line2", "Line3"}, "Timer2"},
        {500, {"o"}, "Timer3"},
        {699, {"o"}, "Timer3"},
        {700, {"o", "x"}, "Timer4"},
        {899, {"o", "x"}, "Timer4"},
        {900, {"o", "x", "b"}, "Timer5"},
        {1100, {"o", "x", "b", "e"}, "Timer6"},
        {1300, {"o", "x", "b", "e", "soft"}, "Timer7"},
        {1500, {"o", "x", "b", "e", "soft", "Line4"}, "Timer8"},
        {1700, {"o", "x", "b", "e", "soft", "Line4", "Line5"}, "Timer9"},
        {1899, {"o", "x", "b", "e", "soft", "Line4", "Line5"}, "Timer9"},
        {1900, {"o", "x", "b", "e", "soft", "Line4", "Line5", "Line6"}, "Timer10"},
        {2199, {"o", "x", "b", "e", "soft", "Line4", "Line5", "Line6"}, "Timer10"},
    };
    for (bool withInput : {false, true}) {
        SCOPED_TRACE(withInput ? "with clicks and keys" : "untouched");
        Harness h;
        h.start();
        for (const auto& s : steps) {
            h.advance(s.at - h.desk.now());
            if (withInput) poke(h);
            ASSERT_EQ(h.openNames(), Strings{"oxbes"}) << "at " << s.at;
            EXPECT_EQ(visibleOnLogo(h), s.shown) << "at " << s.at;
            EXPECT_EQ(enabledTimers(h), Strings{s.running}) << "at " << s.at;
        }
        EXPECT_TRUE(h.host.logged("move").empty());
    }
}

TEST(Logo, TheTitleMenuOpensAtExactly2200WithTheLogoAlreadyClosed) {
    // Timer10's tick closes the logo before the menu opens; nothing of the logo ticks after it.
    Harness h;
    h.start();
    h.advance(2199);
    EXPECT_EQ(h.openNames(), Strings{"oxbes"});
    h.advance(1);
    EXPECT_EQ(h.openNames(), Strings{"main"});
    EXPECT_EQ(h.host.logged("open "), (Strings{"open oxbes", "open main"}));
    EXPECT_EQ(h.host.logged("close "), Strings{"close oxbes"});
    const auto& log = h.host.log;
    const auto closed = std::find(log.begin(), log.end(), "close oxbes");
    const auto opened = std::find(log.begin(), log.end(), "open main");
    EXPECT_LT(closed, opened);
    EXPECT_FALSE(h.desk.nextDue().has_value());  // the menu has no timers; the logo's are gone
    h.advance(60000);
    EXPECT_EQ(h.openNames(), Strings{"main"});
}

}  // namespace
