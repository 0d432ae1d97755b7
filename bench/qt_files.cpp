// How long the GUI thread stalls when the game's files are slow: a probe timer on the GUI
// thread every millisecond, the longest gap between its ticks minus the millisecond.
//
//   vl_qt_files start        the real start-up (logo, title menu at 2.2 s) for 4 s, pictures
//                            from this program's folder; prints "stall <ms>", "at <ms>" (when
//                            the worst gap ended), "menu <ms>", and "call <ms>": the GUI
//                            thread's time in the host's picture calls made at the menu's moment
//   vl_qt_files start-old    the same, with the background decoded on the GUI thread at the
//                            menu's moment, as the game did before
//   vl_qt_files store N      N score stores, 500 ms apart, through the host: "stall <ms>" and
//                            "call <ms>" (the store call itself) for each
//   vl_qt_files store-old N  the same, written on the GUI thread
//   vl_qt_files idle N       the same with no store: the machine's own stalls
//   vl_qt_files screen N     the score screen opened N times, 500 ms apart (closed between):
//                            "stall <ms>" and "call <ms>" (the opening itself) for each
//   vl_qt_files screen-old N the same, with both score files read on the GUI thread first,
//                            as the screen did before
//   vl_qt_files walk         prints "ready", waits for a line on standard input (the folder
//                            may hang from then on), then walks as a player would: the title
//                            menu with its picture and the start-up sweep, the score screen,
//                            a game's end (both scores stored, the score screen again) and
//                            the way out: "stall <phase> <ms>" for each, "out <ms>" (the way
//                            out's own call) and "end <ms>" (from the way out until the host
//                            is gone, stores waited for)
// A copy of the harness in a folder with slow pictures times a slow picture; run under
// strace with fsync delayed to time a slow disk. Needs a display.
#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <vector>
#include <string>

#include "qt/qt_host.h"
#include "runtime/desktop.h"
#include "scores/score_file.h"
#include "shell/registry.h"

namespace {

struct Probe {
    QElapsedTimer clock;
    qint64 last = -1;
    double worst = 0;
    double worstAt = 0;  // ms on the probe's clock, at the end of the worst gap
    QTimer timer;
    Probe() {
        clock.start();
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            const double gap = static_cast<double>(now - last) / 1e6 - 1;
            if (last >= 0 && gap > worst) {
                worst = gap;
                worstAt = static_cast<double>(now) / 1e6;
            }
            last = now;
        });
        timer.start();
    }
    double take() {
        const double w = worst;
        worst = 0;
        return w;
    }
};

}  // namespace

// The walk through the phases the game meets files in, each 1.5 s on the probe.
int walk(vl::QtHost& host, vl::Desktop& desk, Probe& probe) {
    struct Phase {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Phase> phases = {
        {"start", [&] { host.start("main"); }},
        {"score-screen", [&] { host.dispatch([&] { desk.open("yscore"); }); }},
        {"game-end",
         [&] {
             host.dispatch([&] {
                 if (vl::Screen* open = desk.top(); open && open->name() == "yscore") desk.close(*open);
                 vl::scores::store(host, vl::scores::lanesFile, 1200);
                 vl::scores::store(host, vl::scores::sprintFile, 3400);
                 desk.open("yscore");
             });
         }},
    };
    std::size_t next = 0;
    double out = 0;
    QElapsedTimer ending;
    QTimer each;
    const std::function<void()> tick = [&] {
        if (next > 0) std::printf("stall %s %.2f\n", phases[next - 1].name, probe.take());
        if (next == phases.size()) {
            const qint64 t0 = probe.clock.nsecsElapsed();
            ending.start();
            host.dispatch([&] { desk.end(); });
            out = static_cast<double>(probe.clock.nsecsElapsed() - t0) / 1e6;
            return;
        }
        probe.take();
        phases[next++].run();
    };
    QObject::connect(&each, &QTimer::timeout, tick);
    each.start(1500);
    QTimer::singleShot(0, tick);
    QApplication::exec();
    std::printf("stall way-out %.2f\nout %.3f\n", probe.take(), out);
    std::fflush(stdout);
    host.finishStores();
    std::printf("end %.1f\n", static_cast<double>(ending.nsecsElapsed()) / 1e6);
    return 0;
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const std::string mode = argc > 1 ? argv[1] : "start";
    const int stores = argc > 2 ? std::atoi(argv[2]) : 5;
    if (mode == "walk") {
        // As the game does: no plugins looked for beside the program, which may hang.
        QCoreApplication::removeLibraryPath(QCoreApplication::applicationDirPath());
        std::printf("ready\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
    }

    vl::QtHost host;
    vl::Desktop desk(host, host.now());
    host.attach(desk);
    vl::addAllScreens(desk);
    Probe probe;
    if (mode == "walk") return walk(host, desk, probe);

    if (mode == "start" || mode == "start-old") {
        QTimer::singleShot(0, [&] { host.start("oxbes"); });
        double call = 0;
        QTimer::singleShot(2200, [&] {
            const std::string path = host.programDir() + "/fback.jpg";
            const qint64 t0 = probe.clock.nsecsElapsed();
            if (mode == "start-old") {
                QImageReader reader(QString::fromStdString(path));
                reader.read();
            } else {
                host.loadPicture(path);
                host.picture(path);
            }
            call = static_cast<double>(probe.clock.nsecsElapsed() - t0) / 1e6;
        });
        // When the title menu opened, seen from the GUI thread.
        QTimer poll;
        double menuAt = -1;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const vl::Screen* menu = desk.find("main");
            if (menuAt < 0 && menu && menu->isOpen()) menuAt = static_cast<double>(probe.clock.nsecsElapsed()) / 1e6;
        });
        poll.start(5);
        QTimer::singleShot(mode == "start-old" ? 2300 : 4000, [&] { QCoreApplication::exit(0); });
        QApplication::exec();
        std::printf("at %.1f\ncall %.3f\n", probe.worstAt, call);
        std::printf("stall %.2f\nmenu %.1f\n", probe.take(), menuAt);
        return 0;
    }

    int left = stores;
    QTimer each;
    QObject::connect(&each, &QTimer::timeout, [&] {
        std::printf("stall %.2f\n", probe.take());  // over the store before and its aftermath
        if (left-- == 0) {
            std::printf("end\n");  // all measured: a tracer around us may stop here
            std::fflush(stdout);
            QCoreApplication::exit(0);
            return;
        }
        const qint64 t0 = probe.clock.nsecsElapsed();
        if (mode == "screen" || mode == "screen-old") {
            if (vl::Screen* open = desk.top()) host.dispatch([&] { desk.close(*open); });
            if (mode == "screen-old") {
                vl::scores::read(host, vl::scores::lanesFile);
                vl::scores::read(host, vl::scores::sprintFile);
            }
            host.dispatch([&] { desk.open("yscore"); });
        } else if (mode == "store-old")
            vl::scores::writeRecord(host.programDir() + "/vlnscore.vrln", vl::scores::record(left));
        else if (mode == "store")
            vl::scores::store(host, vl::scores::lanesFile, left);
        std::printf("call %.3f\n", static_cast<double>(probe.clock.nsecsElapsed() - t0) / 1e6);
    });
    QTimer::singleShot(200, [&] {
        probe.take();
        each.start(500);
    });
    QApplication::exec();
    return 0;
}
