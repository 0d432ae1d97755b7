#include <gtest/gtest.h>

#include <stdexcept>

#include "shell/about.h"
#include "shell/registry.h"
#include "support/harness.h"

using vl::test::Harness;

namespace {

const std::string kAccessing = "サーバーにアクセスしています。";
const std::string kHome = vl::about::homePage;

// The information screen as the player reaches it: "< INFOMATION >" on the title menu.
void openInfo(Harness& h) {
    h.start("main");
    h.click("main", "Label4");
    ASSERT_EQ(h.openNames(), (std::vector<std::string>{"info"}));
}

// Label10 after each of n poll periods.
std::vector<std::string> statusPerTick(Harness& h, int n) {
    std::vector<std::string> seen;
    for (int i = 0; i < n; ++i) {
        h.advance(500);
        seen.push_back(h.caption("info", "Label10"));
    }
    return seen;
}

}  // namespace

TEST(Info, OpensAsTheShortQuestionWithTheWebPartBelowItsEdge) {
    // At opening only the question is in view; from Label9 down all lies below 3225 and inside 7890.
    Harness h;
    h.dir.write("fback.jpg", "a picture");
    openInfo(h);
    vl::Screen& s = h.screen("info");
    EXPECT_EQ(s.height(), 3225);
    EXPECT_FALSE(h.desk.sharedPicture.empty());
    EXPECT_EQ(s.picture(), h.desk.sharedPicture);
    bool below = false;
    for (const vl::Control& c : s.controls()) {
        if (c.kind() == vl::Kind::Timer) continue;
        below = below || c.name() == "Label9";
        const vl::Rect r = c.bounds();
        if (below)
            EXPECT_GE(r.top, 3225) << c.name();
        else
            EXPECT_LE(c.kind() == vl::Kind::Line ? std::max(c.y1(), c.y2()) : r.bottom(), 3225) << c.name();
        EXPECT_LE(c.kind() == vl::Kind::Line ? std::max(c.y1(), c.y2()) : r.bottom(), 7890) << c.name();
    }
    EXPECT_TRUE(below);
    EXPECT_EQ(s["Text1"].kind(), vl::Kind::TextBox);
    EXPECT_EQ(s["WebBrowser1"].kind(), vl::Kind::WebBrowser);
    EXPECT_EQ(s["Timer1"].interval(), 0);
    EXPECT_FALSE(s["Timer1"].enabled());
    EXPECT_TRUE(h.host.logged("webview").empty()) << "no web view until a page is asked for";
}

TEST(Info, TheTitleDragsTheWindow) {
    // A left-button move on the title label hands the window to the window system.
    Harness h;
    openInfo(h);
    h.drag("info", "Label2");
    EXPECT_EQ(h.host.logged("move "), (std::vector<std::string>{"move info"}));
}

TEST(Info, NoAndTheCloseBoxReturnToTheTitleMenuAtAnyMoment) {
    // Both exits close the screen and open `main`, on the question, while loading and once loaded.
    struct Moment {
        const char* name;
        bool ok, busy;
        int wait;
    };
    const Moment moments[] = {
        {"question", false, false, 0},
        {"just after OK", true, true, 0},
        {"while loading", true, true, 1500},
        {"loaded", true, false, 1500},
    };
    for (const char* exit : {"Label8", "Label1"})
        for (const Moment& m : moments) {
            SCOPED_TRACE(std::string(exit) + " " + m.name);
            Harness h;
            openInfo(h);
            h.host.webBusy = m.busy;
            if (m.ok) h.click("info", "Label7");
            h.advance(m.wait);
            h.click("info", exit);
            EXPECT_EQ(h.openNames(), (std::vector<std::string>{"main"}));
            const auto before = h.host.log.size();
            h.advance(5000);
            EXPECT_EQ(h.host.log.size(), before) << "nothing of info runs once it is closed";
        }
}

TEST(Info, OkGrowsTheWindowLoadsTheHomePageAndPolls) {
    // "OK!" makes the window 7890 high, puts the home page in the box, navigates to it and
    // polls every 500 ms; a second "OK!" resets the box, loads the page again and polls again.
    Harness h;
    openInfo(h);
    h.host.webTitle = "Home";
    h.click("info", "Label7");
    EXPECT_EQ(h.screen("info").height(), 7890);
    EXPECT_EQ(h.caption("info", "Text1"), kHome);
    EXPECT_EQ(h.host.navigated, (std::vector<std::string>{kHome}));
    EXPECT_EQ(h.c("info", "Timer1").interval(), 500);
    EXPECT_TRUE(h.c("info", "Timer1").enabled());
    h.advance(500);
    EXPECT_EQ(h.caption("info", "Label10"), "Home");
    EXPECT_FALSE(h.c("info", "Timer1").enabled());

    h.type("info", "Text1", "xyz");
    EXPECT_EQ(h.caption("info", "Text1"), kHome + "xyz");
    h.host.webTitle = "Home again";
    h.click("info", "Label7");
    EXPECT_EQ(h.screen("info").height(), 7890);
    EXPECT_EQ(h.caption("info", "Text1"), kHome);
    EXPECT_EQ(h.host.navigated, (std::vector<std::string>{kHome, kHome}));
    EXPECT_TRUE(h.c("info", "Timer1").enabled());
    h.advance(499);
    EXPECT_EQ(h.caption("info", "Label10"), "Home");
    h.advance(1);
    EXPECT_EQ(h.caption("info", "Label10"), "Home again");
    EXPECT_EQ(h.host.logged("webview").size(), 1u) << "one web view per opening";
}

TEST(Info, APollThatFindsTheViewIdleOnItsFirstTickNeverShowsTheBusyText) {
    // The first idle tick stops the poll and shows the title and the address at once.
    Harness h;
    openInfo(h);
    h.host.webTitle = "Quick";
    h.click("info", "Label7");
    EXPECT_EQ(statusPerTick(h, 3), (std::vector<std::string>{"Quick", "Quick", "Quick"}));
    EXPECT_EQ(h.caption("info", "Text1"), kHome);
    EXPECT_FALSE(h.c("info", "Timer1").enabled());
}

TEST(Info, TheStatusLineSaysBusyWhileLoadingThenShowsTitleAndAddress) {
    // Busy ticks show the busy text and keep polling; the first idle tick shows the page.
    Harness h;
    openInfo(h);
    h.host.webBusy = true;
    h.host.webTitle = "Loaded";
    h.click("info", "Label7");
    h.type("info", "Text1", "typed while loading");
    EXPECT_EQ(statusPerTick(h, 2), (std::vector<std::string>{kAccessing, kAccessing}));
    EXPECT_EQ(h.caption("info", "Text1"), kHome + "typed while loading") << "the poll leaves the box alone while busy";
    h.host.webBusy = false;
    EXPECT_EQ(statusPerTick(h, 2), (std::vector<std::string>{"Loaded", "Loaded"}));
    EXPECT_EQ(h.caption("info", "Text1"), kHome) << "the box shows the view's own address";
    EXPECT_FALSE(h.c("info", "Timer1").enabled());
}

TEST(Info, EnterLoadsTheTypedAddressAndOtherKeysReachTheBox) {
    // Enter navigates to the box's text and is kept out of the box; other keys are typed as they are.
    Harness h;
    openInfo(h);
    h.click("info", "Label7");
    h.advance(500);
    h.c("info", "Text1").setText("");
    h.host.webBusy = true;
    h.host.webTitle = "Example";
    h.type("info", "Text1", "example.org");
    EXPECT_EQ(h.caption("info", "Text1"), "example.org");
    EXPECT_EQ(h.host.navigated.size(), 1u) << "no navigation before Enter";
    EXPECT_FALSE(h.c("info", "Timer1").enabled());
    h.type("info", "Text1", "\r");
    EXPECT_EQ(h.caption("info", "Text1"), "example.org");
    EXPECT_EQ(h.host.navigated.back(), "example.org");
    EXPECT_TRUE(h.c("info", "Timer1").enabled());
    h.advance(500);
    EXPECT_EQ(h.caption("info", "Label10"), kAccessing);
    h.host.webBusy = false;
    h.advance(500);
    EXPECT_EQ(h.caption("info", "Label10"), "Example");
    EXPECT_EQ(h.caption("info", "Text1"), "example.org");
}

TEST(Info, EnterBeforeOkNavigatesButStartsNoPoll) {
    // The poll's interval is 0 until the first "OK!" of this opening, so it never ticks.
    Harness h;
    openInfo(h);
    h.type("info", "Text1", "example.org\r");
    EXPECT_EQ(h.host.navigated, (std::vector<std::string>{"example.org"}));
    EXPECT_EQ(h.caption("info", "Text1"), "example.org");
    EXPECT_TRUE(h.c("info", "Timer1").enabled());
    EXPECT_EQ(h.c("info", "Timer1").interval(), 0);
    h.advance(10000);
    EXPECT_EQ(h.caption("info", "Label10"), "");
    EXPECT_EQ(h.screen("info").height(), 3225);

    h.host.webTitle = "Home";
    h.click("info", "Label7");
    h.advance(500);
    EXPECT_EQ(h.caption("info", "Label10"), "Home") << "OK! then starts the poll";
}

TEST(Info, AFailingNavigationStillStartsThePoll) {
    // A refused address is ignored; the poll then reports what the view still shows.
    Harness h;
    openInfo(h);
    h.host.webTitle = "Home";
    h.click("info", "Label7");
    h.advance(500);
    h.host.webFails = true;
    h.type("info", "Text1", " bad\r");
    EXPECT_EQ(h.host.navigated.back(), kHome + " bad");
    EXPECT_TRUE(h.c("info", "Timer1").enabled());
    h.advance(500);
    EXPECT_EQ(h.caption("info", "Text1"), kHome);
    EXPECT_EQ(h.caption("info", "Label10"), "Home");
}

namespace {

// A web view that raises an error on every navigation.
class ThrowingView : public vl::WebView {
public:
    bool navigate(const std::string&) override { throw std::runtime_error("cannot navigate"); }
    bool busy() const override { return false; }
    std::string locationName() const override { return "Blank"; }
    std::string locationUrl() const override { return "about:blank"; }
};

class ThrowingHost : public vl::HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    std::unique_ptr<vl::WebView> createWebView(vl::Screen&, const vl::Control&) override {
        return std::make_unique<ThrowingView>();
    }
};

}  // namespace

TEST(Info, AnErrorRaisedByNavigateOnEnterIsIgnored) {
    // The address box's Enter drops the error, keeps the Enter out of the box and starts the poll.
    vl::test::TempDir dir;
    ThrowingHost host(dir.path());
    vl::Desktop desk(host, 0);
    vl::addAllScreens(desk);
    desk.start("info");
    vl::Screen& s = desk.screen("info");
    s["Timer1"].setInterval(500);  // as "OK!" leaves it
    s["Text1"].setText("example.org");
    desk.focusTextBox(s, s["Text1"]);
    EXPECT_EQ(desk.keyPress('\r'), 0);
    EXPECT_TRUE(s["Timer1"].enabled());
    desk.advanceTo(500);
    EXPECT_EQ(s["Label10"].caption(), "Blank");
    EXPECT_EQ(s["Text1"].text(), "about:blank");
}

TEST(Info, AReopenedScreenStartsFromTheQuestion) {
    // Closing drops the web view; the next opening is 3225 high with an empty box and status line.
    Harness h;
    openInfo(h);
    h.host.webTitle = "Home";
    h.click("info", "Label7");
    h.advance(500);
    ASSERT_EQ(h.caption("info", "Label10"), "Home");
    h.click("info", "Label8");
    h.click("main", "Label4");
    ASSERT_EQ(h.openNames(), (std::vector<std::string>{"info"}));
    vl::Screen& s = h.screen("info");
    EXPECT_EQ(s.height(), 3225);
    EXPECT_EQ(h.caption("info", "Text1"), "");
    EXPECT_EQ(h.caption("info", "Label10"), "");
    EXPECT_EQ(s["Timer1"].interval(), 0);
    EXPECT_FALSE(s["Timer1"].enabled());
    EXPECT_EQ(s["WebBrowser1"].webIfAny(), nullptr) << "a blank web view: none made yet";
    h.type("info", "Text1", "a\r");
    h.advance(5000);
    EXPECT_EQ(h.caption("info", "Label10"), "") << "no poll before this opening's first OK!";
    EXPECT_EQ(h.host.logged("webview").size(), 2u);
}
