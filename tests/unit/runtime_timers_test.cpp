// Timer rules and the scheduler, on a bare desktop with the tests' own screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"
#include "support/probe.h"

namespace vl::test {
namespace {

// A bare desktop plus a record of every tick as "screen.timer@ms".
struct Timers : ::testing::Test {
    Harness h{Harness::NoScreens{}};
    std::vector<std::string> ticks;

    Probe& add(std::string name, std::vector<ControlSpec> rows) {
        return h.desk.add<Probe>(Design{window(std::move(name)), std::move(rows)});
    }
    void record(Probe& p, const std::string& t) {
        p.onTimer(t, [this, &p, t] { ticks.push_back(p.name() + "." + t + "@" + std::to_string(h.desk.now())); });
    }
    std::vector<std::string> ticksOf(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& t : ticks)
            if (t.rfind(prefix, 0) == 0) out.push_back(t);
        return out;
    }
};

using Strings = std::vector<std::string>;

TEST_F(Timers, FirstTickComesOneIntervalAfterTheScreenOpenedOrTheTimerWasEnabled) {
    // A design-enabled timer counts from the opening; one enabled later counts from its enabling.
    Probe& p = add("p", {timer("T1", 200, true), timer("T2", 300, false)});
    record(p, "T1");
    record(p, "T2");
    h.advance(50);
    h.desk.start("p");
    h.advance(70);
    h.c("p", "T2").setEnabled(true);  // at 120
    h.advance(600);
    EXPECT_EQ(ticks, (Strings{"p.T1@250", "p.T2@420", "p.T1@450", "p.T1@650", "p.T2@720"}));
}

TEST_F(Timers, ReEnablingAnEnabledTimerDoesNotRestartItsPeriodButEnablingAfterAStopDoes) {
    // Enabled := true on a running timer changes nothing; after Enabled := false it starts a new period.
    Probe& p = add("p", {timer("Slow", 3000, true), timer("Poll", 10, true)});
    record(p, "Slow");
    p.onTimer("Poll", [&p] { p["Slow"].setEnabled(true); });
    h.desk.start("p");
    h.advance(3000);
    EXPECT_EQ(ticks, (Strings{"p.Slow@3000"}));
    h.advance(500);
    h.c("p", "Slow").setEnabled(false);  // at 3500
    h.c("p", "Slow").setEnabled(true);
    h.advance(3000);
    EXPECT_EQ(ticks, (Strings{"p.Slow@3000", "p.Slow@6500"}));
}

TEST_F(Timers, SettingTheIntervalOfAnEnabledTimerRestartsItsPeriodWithTheNewLength) {
    // Interval := n on an enabled timer: next tick n after the change, even for the same length.
    Probe& p = add("p", {timer("T", 1000, true), timer("Off", 100, false)});
    record(p, "T");
    record(p, "Off");
    h.desk.start("p");
    h.advance(700);
    h.c("p", "T").setInterval(500);  // at 700
    h.advance(1100);
    h.c("p", "T").setInterval(500);  // at 1800, same length: still a fresh period
    h.c("p", "Off").setInterval(40);  // a disabled timer stays stopped
    h.advance(600);
    EXPECT_EQ(ticks, (Strings{"p.T@1200", "p.T@1700", "p.T@2300"}));
}

TEST_F(Timers, AnEnabledTimerWithIntervalZeroNeverTicks) {
    // Interval 0 means no ticks, enabled or not; giving it a length starts it from then.
    Probe& p = add("p", {timer("Z", 0, true)});
    record(p, "Z");
    h.desk.start("p");
    h.advance(10000);
    EXPECT_TRUE(ticks.empty());
    EXPECT_FALSE(h.desk.nextDue().has_value());
    h.c("p", "Z").setInterval(250);  // at 10000
    h.advance(250);
    EXPECT_EQ(ticks, (Strings{"p.Z@10250"}));
}

TEST_F(Timers, NoTimerOfAClosedScreenTicksEvenOneDueAtTheSameInstantAsTheHandlerThatClosedIt) {
    // A handler closing its own screen stops every timer of it, including those due with it.
    Probe& p = add("p", {timer("Closer", 100, true), timer("Twin", 100, true), timer("Late", 150, true)});
    p.onTimer("Closer", [this, &p] {
        ticks.push_back("closer");
        p.close();
    });
    record(p, "Twin");
    record(p, "Late");
    h.desk.start("p");
    h.advance(5000);
    EXPECT_EQ(ticks, (Strings{"closer"}));
    EXPECT_TRUE(h.openNames().empty());
    EXPECT_FALSE(h.desk.nextDue().has_value());
}

TEST_F(Timers, AScreenClosedFromOutsideStopsTickingAndReopenedStartsItsTimersAfresh) {
    // Closing discards the running periods; the next opening counts from its own moment.
    Probe& p = add("p", {timer("T", 300, true)});
    record(p, "T");
    h.desk.start("p");
    h.advance(400);
    h.desk.close(p);
    h.advance(1000);
    h.desk.open("p");  // at 1400
    h.advance(300);
    EXPECT_EQ(ticks, (Strings{"p.T@300", "p.T@1700"}));
}

TEST_F(Timers, AHandlerThatClosesItsScreenAndOpensItAgainStartsItsTimersFromTheNewOpening) {
    // The period of the closed opening does not carry over into the new one.
    Probe& p = add("p", {timer("T", 100, true)});
    p.onTimer("T", [this, &p] {
        ticks.push_back("p.T@" + std::to_string(h.desk.now()));
        p.close();
        p.open("p");
    });
    h.desk.start("p");
    h.advance(300);
    EXPECT_EQ(ticks, (Strings{"p.T@100", "p.T@200", "p.T@300"}));
}

// Ticks due at the same instant run screen by screen in the order the screens
// were opened (the latest opening last), and within a screen in design-table order.
TEST_F(Timers, TicksDueAtTheSameInstantRunInOpeningOrderThenTableOrder) {
    struct Case {
        Strings openings;  // in this order, all at time 0 (a name twice: closed and opened again)
        Strings expected;  // ticks at 100
    };
    const Case cases[] = {
        {{"a", "b"}, {"a.X@100", "a.Y@100", "b.Z@100", "b.W@100"}},
        {{"b", "a"}, {"b.Z@100", "b.W@100", "a.X@100", "a.Y@100"}},
        {{"a", "b", "a"}, {"b.Z@100", "b.W@100", "a.X@100", "a.Y@100"}},
    };
    for (const Case& k : cases) {
        Harness fresh{Harness::NoScreens{}};
        Strings got;
        // b is registered before a, so registration order is not what decides.
        auto& b = fresh.desk.add<Probe>(Design{window("b"), {timer("Z", 100, true), timer("W", 25, true)}});
        auto& a = fresh.desk.add<Probe>(Design{window("a"), {timer("X", 100, true), timer("Y", 50, true)}});
        for (auto [p, t] : {std::pair{&a, "X"}, {&a, "Y"}, {&b, "Z"}, {&b, "W"}})
            p->onTimer(t, [&got, &fresh, p, t] {
                if (fresh.desk.now() == 100) got.push_back(p->name() + "." + t + "@100");
            });
        for (const auto& name : k.openings) {
            if (fresh.isOpen(name)) fresh.desk.close(fresh.screen(name));
            fresh.desk.open(name);
        }
        fresh.advance(100);
        EXPECT_EQ(got, k.expected) << "opened " << ::testing::PrintToString(k.openings);
    }
}

TEST_F(Timers, FiftySixTicksOf350MsEndAtExactly19600InVirtualTime) {
    // Periods stay on their grid: the n-th tick is due at n intervals after the start.
    Probe& p = add("p", {timer("T", 350, true)});
    int n = 0;
    Millis last = 0;
    p.onTimer("T", [&] {
        if (++n == 56) p["T"].setEnabled(false);
        last = h.desk.now();
    });
    h.desk.start("p");
    h.advance(30000);
    EXPECT_EQ(n, 56);
    EXPECT_EQ(last, 19600);
}

TEST_F(Timers, LateTicksInRealTimeStayOnTheGrid) {
    // A host waking late runs the tick once; the next is still due on the grid, so 56 ticks end at 19.6 s.
    Probe& p = add("p", {timer("T", 350, true)});
    int n = 0;
    p.onTimer("T", [&] { ++n; });
    h.desk.start("p");
    const Millis lateness[] = {0, 1, 7, 120, 349, 3, 0, 200};
    for (int k = 1; k <= 56; ++k) {
        h.desk.advanceTo(k * 350 + lateness[k % 8]);
        ASSERT_EQ(n, k) << "tick " << k;
        ASSERT_EQ(h.desk.nextDue(), (k + 1) * 350) << "tick " << k;
    }
}

TEST_F(Timers, OneStepFarPastSeveralDueTicksTicksEachTimerOnceWithoutABurst) {
    // A timer that fell whole periods behind ticks once and skips the rest, staying on its grid.
    Probe& p = add("p", {timer("A", 100, true), timer("B", 30, true)});
    record(p, "A");
    record(p, "B");
    h.desk.start("p");
    h.desk.advanceTo(1000);
    EXPECT_EQ(ticks, (Strings{"p.B@1000", "p.A@1000"}));  // B was due first (30), A at 100
    EXPECT_EQ(h.desk.nextDue(), 1020);                    // B: 30, 60, ... 990, then 1020
    h.desk.advanceTo(1020);
    h.desk.advanceTo(1100);
    EXPECT_EQ(ticks, (Strings{"p.B@1000", "p.A@1000", "p.B@1020", "p.B@1100", "p.A@1100"}));
    EXPECT_EQ(h.desk.nextDue(), 1110);
}

}  // namespace
}  // namespace vl::test
