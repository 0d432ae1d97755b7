#include "shell/options.h"

#include <charconv>
#include <string_view>

#include "shell/about.h"

namespace vl::options {

namespace {

// Options the toolkit takes itself, with whether a value follows.
struct ToolkitOption {
    std::string_view name;
    bool takesValue;
};
constexpr ToolkitOption kToolkit[] = {
    {"-platform", true}, {"-platformpluginpath", true}, {"-platformtheme", true}, {"-plugin", true},
    {"-qwindowgeometry", true}, {"-qwindowicon", true}, {"-qwindowtitle", true}, {"-display", true},
    {"-name", true}, {"-title", true}, {"-geometry", true}, {"-style", true}, {"-stylesheet", true},
    {"-session", true}, {"-reverse", false}, {"-sync", false}, {"-nograb", false}, {"-dograb", false},
    {"-visual", true}, {"-widgetcount", false},
};

const ToolkitOption* toolkitOption(std::string_view a) {
    if (a.size() > 2 && a.substr(0, 2) == "--") a.remove_prefix(1);  // Qt takes both spellings
    for (const auto& o : kToolkit)
        if (a == o.name) return &o;
    return nullptr;
}

bool readInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// "X,Y" in desktop pixels; negative values reach screens left of or above the primary one.
std::optional<std::pair<int, int>> readOrigin(std::string_view v) {
    const auto comma = v.find(',');
    int x = 0, y = 0;
    if (comma == std::string_view::npos || !readInt(v.substr(0, comma), x) || !readInt(v.substr(comma + 1), y))
        return std::nullopt;
    return std::pair{x, y};
}

}  // namespace

Options parse(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--origin" || a.substr(0, 9) == "--origin=") {
            std::string_view v;
            if (a == "--origin") {
                if (i + 1 >= args.size()) return o.error = "--origin needs a value X,Y", o;
                v = args[++i];
            } else {
                v = a.substr(9);
            }
            o.origin = readOrigin(v);
            if (!o.origin) return o.error = "--origin takes X,Y in pixels, not '" + std::string(v) + "'", o;
        } else if (const ToolkitOption* t = toolkitOption(a)) {
            if (t->takesValue) ++i;
        } else {
            return o.error = "unknown option '" + std::string(a) + "'", o;
        }
    }
    return o;
}

std::string versionText() { return std::string("vorlane2 ") + about::version + "\n"; }

std::string usage(const std::string& program) {
    return "Usage: " + program + " [--origin X,Y] [Qt options]\n"
           "       " + program + " --help | --version\n"
           "\n"
           "A keyboard-typing game: letters, lanes, a sprint and a battle on an 800 x 600 stage.\n"
           "\n"
           "Options:\n"
           "  --origin X,Y   put the stage's top-left corner at X,Y (pixels) instead of the\n"
           "                 middle of the screen; --origin 0,0 is the corner\n"
           "  --help, -h     show this help and exit\n"
           "  --version      show the version and exit\n"
           "  Qt's own options (-platform NAME, -display DISPLAY, ...) are passed to Qt.\n";
}

}  // namespace vl::options
