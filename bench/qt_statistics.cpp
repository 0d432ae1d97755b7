// The statistics screen on the real host over ten years of heavy play, beside the score
// screen in the same run. Needs a display.
//
//   vl_qt_statistics [GAMES]   (100 000 by default)
//
// Makes the history in a fresh $XDG_DATA_HOME in one transaction and prints its size, then
// five rounds of: "< YOUR SCORE >" on the title menu to the score screen fully drawn (both
// scores answered and its window painted), and "STATISTICS" on it to the statistics fully
// drawn (the history's read answered and the window painted; the first round has nothing
// known yet). Then the process's memory with the title menu open and with the statistics open.
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "history/stats.h"
#include "qt/qt_host.h"
#include "runtime/desktop.h"
#include "shell/registry.h"
#include "synthetic_history.h"

namespace {

// Counts the answers of the host's reads as they run on the game's thread.
struct CountingHost : vl::QtHost {
    int answers = 0;
    QElapsedTimer clock;
    qint64 readNs = 0, answeredNs = 0;  // the last read's end on its thread, and its answer's end
    CountingHost() { clock.start(); }
    void readFile(std::function<void()> read, std::function<void()> answered) override {
        QtHost::readFile(
            [this, read = std::move(read)] {
                read();
                readNs = clock.nsecsElapsed();
            },
            [this, answered = std::move(answered)] {
                answered();
                answeredNs = clock.nsecsElapsed();
                ++answers;
            });
    }
};

template <class F>
bool waitUntil(F done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void paintAll() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->repaint();
}

struct Memory {
    long rssKb = 0;
    double heapKb = 0;
};

Memory memory() {
    Memory m;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) m.rssKb = std::atol(line.c_str() + 6);
    m.heapKb = static_cast<double>(mallinfo2().uordblks) / 1024;
    return m;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int games = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::filesystem::path data = std::filesystem::temp_directory_path() / ("vl-stats-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data / "vorlane2");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    CountingHost host;
    vl::Desktop desk(host, host.now());
    host.attach(desk);
    vl::addAllScreens(desk);
    if (std::filesystem::exists(host.programDir() + "/" + std::string(vl::history::kFileName))) {
        std::fprintf(stderr, "a history beside the program would be read instead of the synthetic one\n");
        return 1;
    }

    const std::string path = (data / "vorlane2" / std::string(vl::history::kFileName)).string();
    QElapsedTimer build;
    build.start();
    if (!vl::bench::makeHistory(path, games, 1797120000)) {
        std::fprintf(stderr, "could not make the history\n");
        return 1;
    }
    std::printf("history %d games  %.1f MB  made in %.1f s\n", games,
                static_cast<double>(std::filesystem::file_size(path)) / 1e6, static_cast<double>(build.elapsed()) / 1e3);

    host.start("main");
    waitUntil([] { return false; }, 500);
    paintAll();
    const Memory menu = memory();
    Memory stats;

    auto click = [&](const char* screen, const char* control) {
        host.dispatch([&] { desk.click(desk.screen(screen), desk.screen(screen)[control]); });
    };
    auto drawn = [&](int answers) {
        const int until = host.answers + answers;
        const bool ok = waitUntil([&] { return host.answers >= until; }, 10000);
        paintAll();
        return ok;
    };
    std::vector<double> toScores, toStats;
    qint64 t0 = 0;
    auto since = [&](qint64 ns) { return static_cast<double>(ns - t0) / 1e6; };
    for (int round = 0; round < 5; ++round) {
        t0 = host.clock.nsecsElapsed();
        click("main", "Label6");
        if (!drawn(2)) return std::fprintf(stderr, "the scores never answered\n"), 1;
        toScores.push_back(since(host.clock.nsecsElapsed()));
        t0 = host.clock.nsecsElapsed();
        click("yscore", "Label6");
        if (!drawn(1)) return std::fprintf(stderr, "the history never answered\n"), 1;
        toStats.push_back(since(host.clock.nsecsElapsed()));
        const qint64 again = host.clock.nsecsElapsed();
        paintAll();
        std::printf("round %d  score screen %.1f ms  statistics %.1f ms (read %.1f, shown %.1f, painted again in %.1f)%s\n",
                    round + 1, toScores.back(), toStats.back(), since(host.readNs), since(host.answeredNs),
                    static_cast<double>(host.clock.nsecsElapsed() - again) / 1e6, round == 0 ? " (nothing known yet)" : "");
        if (round == 0) stats = memory();
        click("stats", "close");
        drawn(2);
        click("yscore", "close");
        waitUntil([] { return false; }, 100);
    }
    std::printf("median  score screen %.1f ms  statistics %.1f ms\n", median(toScores), median(toStats));
    std::printf("memory  title menu %ld kB resident, %.0f kB heap  statistics %ld kB resident, %.0f kB heap"
                "  (+%ld kB, +%.0f kB)\n",
                menu.rssKb, menu.heapKb, stats.rssKb, stats.heapKb, stats.rssKb - menu.rssKb, stats.heapKb - menu.heapKb);
    std::filesystem::remove_all(data);
    return 0;
}
