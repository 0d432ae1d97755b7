// vorlane2: opens the logo and runs until the title menu's close box or the credits' END.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "history/export.h"
#include "history/store.h"
#include "qt/display.h"
#include "qt/fonts.h"
#include "qt/keys.h"
#include "qt/platform.h"
#include "qt/qt_host.h"
#include "qt/session_end.h"
#include "qt/x11.h"
#include "runtime/texts.h"
#include "scores/score_file.h"
#include "shell/options.h"
#include "shell/registry.h"

int main(int argc, char** argv) {
    // Answered before Qt starts, so they work without a display.
    const std::string program = argc > 0 ? argv[0] : "vorlane2";
    const vl::options::Options opts = vl::options::parse(std::vector<std::string>(argv + (argc > 0), argv + argc));
    if (!opts.error.empty()) {
        std::fprintf(stderr, "vorlane2: %s\nTry '%s --help'.\n", opts.error.c_str(), program.c_str());
        return 2;
    }
    if (opts.help || opts.version) {
        std::fputs((opts.help ? vl::options::usage(program) : vl::options::versionText()).c_str(), stdout);
        return 0;
    }
    if (opts.history) {
        // The program's folder as Qt would give it, without starting Qt.
        std::error_code ec;
        const std::string dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
        const std::string path = vl::history::pathFor(dir, vl::scores::dataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));
        std::string problem;
        if (vl::history::exportCsv(path, opts.letters, stdout, problem)) return 0;
        std::fprintf(stderr, "vorlane2: %s\n", vl::scores::printable(problem).c_str());
        return 1;
    }
    vl::qt::choosePlatform(argc, argv);  // before the display check: it may settle on X
    vl::qt::DisplayCheck display(opts);
    if (!display.problem().empty()) {
        std::fprintf(stderr, "vorlane2: %s\n", display.problem().c_str());
        return 1;
    }

    vl::scores::surviveFileSizeLimit();  // a full log or score under `ulimit -f` never ends the game
    QApplication app(argc, argv);
    display.release();  // Qt holds its own connection now
    // Qt also looks for plugins beside the program, where no copy ships any: a later plugin
    // load (a picture format, on any thread) would wait there while the folder hangs.
    QCoreApplication::removeLibraryPath(QCoreApplication::applicationDirPath());
    vl::qt::watchKeyboardLayouts();
    vl::qt::x11::watchLaunch(display.launchTime());
    QApplication::setApplicationName("vorlane2");
    QApplication::setFont(vl::qt::defaultUiFont());
    // The program ends only through End, never with its last window.
    QApplication::setQuitOnLastWindowClosed(false);

    vl::QtHost host;
    vl::useSessionTexts(host.programDir());
    std::optional<QPoint> origin;
    if (opts.origin) origin = QPoint(opts.origin->first, opts.origin->second);
    host.placeStage(origin);
    vl::Desktop desk(host, host.now());
    host.attach(desk);
    vl::addAllScreens(desk);
    host.start("oxbes");
    if (desk.ended()) return 0;
    // Once the first window is up (reading the icon looks through the picture plugins), and
    // as what it is: a name without a suffix is sniffed through the MIME database and every plugin.
    QTimer::singleShot(0, [] { QApplication::setWindowIcon(QIcon(QPixmap::fromImage(QImage(":/pictures/icon", "ICO")))); });
    const int status = QApplication::exec();
    const bool stored = host.finishStores();
    if (const int sig = vl::qt::endingSignal()) vl::qt::endAsSignalSays(sig);
    return stored ? status : 1;  // a score given up is a failure whoever asked for the end
}
