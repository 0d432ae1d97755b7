/*
 * Turns the words after the program's name into an Options value, and builds the help and version
 * texts. parse reads the arguments once, left to right. The game's own long options set flags or
 * the origin, and Qt's options are passed over together with any value they take, keeping only
 * -platform and -display. Anything else stops the walk. An error inside the loop returns at once
 * with the fields read so far, while the check that --letters comes with --history runs only after
 * every argument has been read.
 */
#include "shell/options.h"

#include <charconv>
#include <string_view>

#include "shell/about.h"

namespace vl::options {

namespace {

// Options the toolkit takes itself, with whether a value follows.
struct ToolkitOption {
    // Matched exactly against the argument after toolkitOption has turned a leading "--" into "-".
    std::string_view name;
    // True when the next argument is the option's value and must be skipped along with it.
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
    // "--platform" becomes "-platform" before the table is searched. A bare "--" is only two long,
    // so it stays as it is, matches nothing and is reported as unknown.
    if (a.size() > 2 && a.substr(0, 2) == "--") a.remove_prefix(1);  // Qt takes both spellings
    for (const auto& o : kToolkit)
        if (a == o.name) return &o;
    return nullptr;
}

// The whole text must be the number: "12x" fails because p stops before end, a value outside int
// fails through the error code, and an empty text fails before from_chars runs.
bool readInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// "X,Y" in desktop pixels; negative values reach screens left of or above the primary one.
std::optional<std::pair<int, int>> readOrigin(std::string_view v) {
    // "-1920,0" gives x = -1920 and y = 0. "10" has no comma, and in "1,2,3" the part after the
    // first comma is "2,3", which is not a number, so both give nullopt.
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
        } else if (a == "--history") {
            o.history = true;
        } else if (a == "--letters") {
            o.letters = true;
        } else if (a == "--origin" || a.substr(0, 9) == "--origin=") {
            std::string_view v;
            if (a == "--origin") {
                // The comma operator stores the message and then returns o, which holds whatever
                // was read before this point.
                if (i + 1 >= args.size()) return o.error = "--origin needs a value X,Y", o;
                // The next argument is taken as the value even when it begins with a dash, and it
                // is not read again as an option.
                v = args[++i];
            } else {
                v = a.substr(9);
            }
            o.origin = readOrigin(v);
            if (!o.origin) return o.error = "--origin takes X,Y in pixels, not '" + std::string(v) + "'", o;
        } else if (const ToolkitOption* t = toolkitOption(a)) {
            // Flags without a value are simply passed over. A value option given last has nothing
            // after it and is dropped without an error. Otherwise i now points at the value, so
            // the loop's ++i steps past it.
            if (!t->takesValue || ++i >= args.size()) continue;
            // This compares the table's own spelling, so "--platform x" is stored here too.
            if (t->name == "-platform") o.platform = args[i];
            if (t->name == "-display") o.display = args[i];
        } else {
            // Only exact spellings are known: "-help" or "--Help" ends up here.
            return o.error = "unknown option '" + std::string(a) + "'", o;
        }
    }
    // Unlike the errors inside the loop, this one leaves every other field filled in.
    if (o.letters && !o.history) o.error = "--letters goes with --history";
    return o;
}

// "vorlane2 ", then the version the build gives, then a newline.
std::string versionText() { return std::string("vorlane2 ") + about::version + "\n"; }

// The name given is printed in each of the three usage lines, so the help shows the name the
// program was started with.
std::string usage(const std::string& program) {
    return "Usage: " + program + " [--origin X,Y] [Qt options]\n"
           "       " + program + " --history [--letters]\n"
           "       " + program + " --help | --version\n"
           "\n"
           "A keyboard-typing game: letters, lanes, a sprint and a battle on an 800 x 600 stage.\n"
           "\n"
           "Options:\n"
           "  --origin X,Y   put the stage's top-left corner at X,Y (pixels) instead of the\n"
           "                 middle of the screen; --origin 0,0 is the corner\n"
           "  --history      print every game played, oldest first, as CSV and exit:\n"
           "                 started (UTC),mode,seconds,score,strokes,misses,level,outcome\n"
           "  --letters      with --history: each game's letters instead, with the times\n"
           "                 shown and struck, the milliseconds from appearing to strike,\n"
           "                 and the wrong keys pressed while each was on show\n"
           "  --help, -h     show this help and exit\n"
           "  --version      show the version and exit\n"
           "  Qt's own options (-platform NAME, -display DISPLAY, ...) are passed to Qt.\n"
           "\n"
           "Files:\n"
           "  fback.jpg, spcity.jpg   the background pictures, read from the program's folder\n"
           "  vorlane2-web            the information screen's web view, beside the program\n"
           "  vlnscore.vrln           the last score of the lanes game (read and written)\n"
           "  hitscore.vrln           the last score of the sprint (read and written)\n"
           "  An installed copy keeps the two scores in $XDG_DATA_HOME/vorlane2; a copy run\n"
           "  from its own folder keeps them beside the program while that folder can be\n"
           "  written. Reading falls back to the other folder when the first has no file.\n"
           "  history.sqlite          every game played (SQLite), in the scores' folder\n"
           "\n"
           "Environment:\n"
           "  XDG_DATA_HOME     the player's data folder (default: $HOME/.local/share)\n"
           "  HOME              the player's home; with neither set, no score is stored\n"
           "  DISPLAY, WAYLAND_DISPLAY\n"
           "                    the desktop to open on; without one the game exits with 1\n"
           "  QT_QPA_PLATFORM   Qt's window system (xcb, wayland, offscreen, ...)\n"
           "  QT_SCALE_FACTOR   scale the whole stage, e.g. 2 for a high-density screen\n"
           "  QTWEBENGINE_DISABLE_SANDBOX\n"
           "                    1 runs the web view without its sandbox (needed as root)\n"
           "  VORLANE2_WEB_DEBUG\n"
           "                    1 puts the web view's own diagnostics on standard error\n"
           "  LANGUAGE, LC_ALL, LC_MESSAGES, LANG\n"
           "                    the language of the texts, read as gettext reads them:\n"
           "                    Japanese, or C/POSIX (no language), shows the texts as\n"
           "                    designed; any language without a catalogue shows English\n"
           "\n"
           "Languages:\n"
           "  The texts are gettext catalogues, locale/LANG/LC_MESSAGES/vorlane2.mo beside\n"
           "  the program or in /usr/share/locale. To add a language, translate po/vorlane2.pot\n"
           "  into po/LANG.po in the sources and build: no code changes.\n"
           "\n"
           "Exit status: 0 when the game ends, 1 without a display, 2 on a bad option.\n";
}

}  // namespace vl::options
