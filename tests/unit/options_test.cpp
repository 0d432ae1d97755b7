// The command line: the player's options are read, the toolkit's are let through,
// anything else is refused.
#include <gtest/gtest.h>

#include "shell/options.h"

namespace vl::options {
namespace {

TEST(Options, ReadsEachOptionAndLetsToolkitOptionsThrough) {
    struct Case {
        std::vector<std::string> args;
        bool help, version;
        std::optional<std::pair<int, int>> origin;
    };
    // Joined and split forms read alike: "--origin=560,240" gives {560, 240}. A leading minus
    // after --origin is read as a coordinate, as in {-1920, -5}, not as an option.
    const Case cases[] = {
        {{}, false, false, std::nullopt},
        {{"--help"}, true, false, std::nullopt},
        {{"-h"}, true, false, std::nullopt},
        {{"--version"}, false, true, std::nullopt},
        {{"--origin", "0,0"}, false, false, std::pair{0, 0}},
        {{"--origin=560,240"}, false, false, std::pair{560, 240}},
        {{"--origin", "-1920,-5"}, false, false, std::pair{-1920, -5}},
        {{"-platform", "xcb", "--origin", "10,20"}, false, false, std::pair{10, 20}},
        {{"--platform", "wayland", "-reverse"}, false, false, std::nullopt},
    };
    // Toolkit options such as -platform xcb or -reverse must pass without an error and leave help,
    // version and origin as if they were absent.
    for (const Case& c : cases) {
        const Options o = parse(c.args);
        // Failures are labelled with the first argument, or "(none)" for the empty list, where
        // front() would be undefined.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        // An empty error string is what marks a successful parse.
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.version, c.version);
        EXPECT_EQ(o.origin, c.origin);
    }
}

TEST(Options, KeepsWhereTheToolkitIsToFindTheWindowSystem) {
    // -platform and -display decide which display must be there before Qt starts.
    const Options o = parse({"--platform", "xcb", "-display", ":5", "-reverse"});
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.platform, "xcb");
    EXPECT_EQ(o.display, ":5");
    EXPECT_EQ(parse({"-display"}).display, "");  // no value: left for Qt to refuse
}

TEST(Options, RefusesUnknownOptionsAndBadOrigins) {
    // Each list must fail: an unknown option, a bare word, a missing or one-coordinate origin,
    // non-numbers, three coordinates, an empty joined value, and a coordinate beyond int range.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--frobnicate"}, {"stray"}, {"--origin"}, {"--origin", "12"}, {"--origin", "a,b"},
             {"--origin", "1,2,3"}, {"--origin=", "1,2"}, {"--origin", "99999999999,0"}}) {
        SCOPED_TRACE(args.front());
        EXPECT_NE(parse(args).error, "");
    }
}

TEST(Options, HelpNamesEveryOption) {
    const std::string u = usage("vorlane2");
    // Streaming the word names which option the usage text lacks.
    for (const char* word : {"--origin X,Y", "--help", "--version", "-platform"}) EXPECT_NE(u.find(word), std::string::npos) << word;
    // rfind with position 0 only matches at the start, so this checks the text begins with the
    // program name and a space.
    EXPECT_EQ(versionText().rfind("vorlane2 ", 0), 0u);
}

}  // namespace
}  // namespace vl::options
