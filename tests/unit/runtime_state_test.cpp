// Screen state across openings, label values, and the damage a host repaints.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/probe.h"

namespace vl::test {
namespace {

using Strings = std::vector<std::string>;

TEST(ScreenState, AReopenedScreenShowsItsDesignAgainWhileItsOwnVariablesKeepTheLastVisit) {
    // Controls are rebuilt from the design on every opening; the screen's members are not reset.
    Harness h{Harness::NoScreens{}};
    Probe& p = h.desk.add<Probe>(Design{window("p"), {label("cap", "design").at(0, 0, 1500, 300),
                                                      label("flag").at(0, 600, 1500, 300).hidden(),
                                                      timer("T", 500, false)}});
    p.onLoad([&p] { ++p.visits; });
    p.onClick("cap", [&p] {
        p["cap"].setCaption("changed");
        p["flag"].setVisible(true);
        p["T"].setEnabled(true);
        p.setHeight(9000);
        p.setPicture("/somewhere/fback.jpg");
        p.note = "kept";
        p.close();
    });
    h.desk.start("p");
    h.click("p", "cap");
    ASSERT_FALSE(h.isOpen("p"));
    EXPECT_THROW(h.c("p", "cap"), std::logic_error);  // a closed screen has no controls

    h.desk.open("p");
    EXPECT_EQ(h.caption("p", "cap"), "design");
    EXPECT_FALSE(h.c("p", "flag").visible());
    EXPECT_FALSE(h.c("p", "T").enabled());
    EXPECT_EQ(p.height(), 6000);
    EXPECT_EQ(p.picture(), "");
    EXPECT_EQ(p.visits, 2);
    EXPECT_EQ(p.note, "kept");
}

TEST(ScreenState, OpeningAnOpenScreenAgainChangesNothing) {
    // One instance of each screen: a second Show of an open screen neither rebuilds nor reruns Load.
    Harness h{Harness::NoScreens{}};
    Probe& p = h.desk.add<Probe>(Design{window("p"), {label("cap", "design")}});
    p.onLoad([&p] { ++p.visits; });
    h.desk.start("p");
    h.c("p", "cap").setCaption("live");
    h.desk.open("p");
    EXPECT_EQ(p.visits, 1);
    EXPECT_EQ(h.caption("p", "cap"), "live");
    EXPECT_EQ(h.host.logged("open"), Strings{"open p"});
}

TEST(LabelValue, ReadsTheLeadingDecimalNumberOfACaption) {
    // Blanks are skipped, reading stops at the first non-digit, nothing readable is 0, huge numbers saturate.
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    const struct {
        const char* caption;
        std::int64_t value;
    } cases[] = {
        {"", 0},         {"0", 0},   {"42", 42},        {"-7", -7},
        {" 12", 12},     {"12abc", 12}, {"abc", 0},     {"-", 0},
        {"007", 7},      {"30000", 30000}, {"１２", 0},  // full-width digits are not digits
        {"99999999999999999999999", kMax}, {"-99999999999999999999999", kMin}, {"-9223372036854775808", kMin},
    };
    for (const auto& k : cases) EXPECT_EQ(labelValue(k.caption), k.value) << '"' << k.caption << '"';
}

TEST(LabelValue, ShowingANumberWritesPlainDecimalTextThatReadsBack) {
    // No leading blank, zeros or separators; a minus sign when negative.
    Harness h{Harness::NoScreens{}};
    h.desk.add<Probe>(Design{window("p"), {label("n", "x")}});
    h.desk.start("p");
    Control& n = h.c("p", "n");
    const struct {
        std::int64_t value;
        const char* shown;
    } cases[] = {{0, "0"}, {250, "250"}, {-7, "-7"}, {1234567, "1234567"}};
    for (const auto& k : cases) {
        showNumber(n, k.value);
        EXPECT_EQ(n.caption(), k.shown);
        EXPECT_EQ(labelValue(n), k.value);
    }
}

TEST(Damage, OnlyRealChangesOfShownControlsDamageTheScreen) {
    // Writing the same value again costs no repaint; hidden controls and timers damage nothing.
    Harness h{Harness::NoScreens{}};
    Probe& p = h.desk.add<Probe>(Design{window("p"), {label("a", "1").at(150, 300, 600, 300),
                                                      label("b", "x").at(0, 0, 300, 300).hidden(),
                                                      timer("T", 10, true)}});
    p.onTimer("T", [&p] { p["a"].setCaption("1"); });  // a poll that finds nothing new
    h.desk.start("p");
    EXPECT_TRUE(p.takeDamage().all);  // a fresh opening is drawn whole
    h.advance(100);
    EXPECT_FALSE(p.takeDamage().any());

    h.c("p", "b").setCaption("y");
    h.c("p", "T").setEnabled(false);
    p.setHeight(p.height());
    EXPECT_FALSE(p.takeDamage().any());

    h.c("p", "a").setCaption("2");
    Damage d = p.takeDamage();
    EXPECT_FALSE(d.all);
    ASSERT_EQ(d.rects.size(), 1u);
    EXPECT_EQ(d.rects[0].left, 150);
    EXPECT_EQ(d.rects[0].top, 300);
    EXPECT_EQ(d.rects[0].width, 600);
    EXPECT_EQ(d.rects[0].height, 300);

    h.c("p", "b").setVisible(true);
    EXPECT_EQ(p.takeDamage().rects.size(), 1u);
    p.setHeight(p.height() + 50);
    EXPECT_TRUE(p.takeDamage().all);
}

}  // namespace
}  // namespace vl::test
