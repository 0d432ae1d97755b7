// The command line: what a player or a packager may ask of the program before any
// window opens. Plain C++, so it answers without a display and tests read it headless.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vl::options {

struct Options {
    bool help = false;
    bool version = false;
    // Print the play history as CSV and exit; with `letters`, each game's letters.
    bool history = false;
    bool letters = false;
    // Where the stage's top-left corner stands on the desktop; none: the middle of the work area.
    std::optional<std::pair<int, int>> origin;
    // Qt's -platform and -display, when given: where the window system is to be found.
    std::string platform;
    std::string display;
    // Non-empty: the command line cannot be taken; the program says this and exits with 2.
    std::string error;
};

// Reads the arguments after the program's name. The window system's own options
// (-platform, -display, -style ...) are left to it and not reported as unknown.
Options parse(const std::vector<std::string>& args);

std::string usage(const std::string& program);
std::string versionText();

}  // namespace vl::options
