// Whole-program timings on the real Qt host and its real event loop (run it under a
// display, e.g. a private Xvfb): the game's own screens, driven and watched from this
// harness, which links the host and so needs no hook in the shipped program.
//
//   vl_qt_perf timers SECONDS   the lanes game at level 9, with a 10 ms poll and a 20 ms
//                               mover of our own opened just before it (ticks due together
//                               run in opening order, so ours stamp the lanes' own ticks);
//                               prints "poll10 <ms>" and "lane20 <ms>" per period
//   vl_qt_perf timers-bare SECONDS   the same two timers with no game beside them
//   vl_qt_perf gameover         the lanes game left alone: "gameover <s>" from the lanes
//                               window shown to the game-over notice shown
//   vl_qt_perf battle5          a level-5 battle left alone: "battle5 <s>" likewise
//   vl_qt_perf latency SECONDS  the sprint: key events at random moments, each timed from
//                               its posting to the end of the paint that shows the new
//                               letter; prints "latency <ms>" (presses whose new letter
//                               happened to be the old one are counted, not timed), and
//                               "paint_after_tick <ms>" from the refresh tick to the paint
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "qt/qt_host.h"
#include "qt/screen_window.h"
#include "runtime/desktop.h"
#include "shell/registry.h"

namespace {

QElapsedTimer wall;
double ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

// A 10 ms poll and a 20 ms mover that only take the time.
class Stamps : public vl::Screen {
public:
    Stamps(vl::Desktop& d, std::vector<qint64>& poll, std::vector<qint64>& lane)
        : Screen(d, {{"stamps", 0, 0, 150, 150, 0x000000},
                     {vl::timer("Poll", 10, true), vl::timer("Lane", 20, true)}}) {
        onTimer("Poll", [&poll] { poll.push_back(wall.nsecsElapsed()); });
        onTimer("Lane", [&lane] { lane.push_back(wall.nsecsElapsed()); });
    }
};

// Sees every event the program handles: which screen window was shown when, and
// when a screen window's repaint (paint and flush to the window system) finished.
class App : public QApplication {
public:
    using QApplication::QApplication;
    std::function<void(const std::string&)> shown;
    std::function<void(vl::qt::ScreenWindow&)> repainted;
    std::function<void()> handled;  // after every timer or socket event (the host's wake among them)

    bool notify(QObject* o, QEvent* e) override {
        const auto type = e->type();
        const bool r = QApplication::notify(o, e);
        if ((type == QEvent::Timer || type == QEvent::SockAct) && handled) handled();
        if (type == QEvent::Show || type == QEvent::UpdateRequest)
            if (auto* w = qobject_cast<vl::qt::ScreenWindow*>(o)) {
                if (type == QEvent::Show && shown) shown(w->screen().name());
                if (type == QEvent::UpdateRequest && repainted) repainted(*w);
            }
        return r;
    }
};

struct Game {
    vl::QtHost host;
    vl::Desktop desk{host, host.now()};
    Game() {
        host.attach(desk);
        vl::addAllScreens(desk);
    }
};

int timers(App&, int seconds, bool withGame) {
    std::vector<qint64> poll, lane;
    Game g;
    g.desk.add<Stamps>(poll, lane);
    g.host.start("stamps");
    if (withGame) g.host.dispatch([&] {
        g.desk.open("vlns");
        // Level 9 held: the score at 25000 and misses that never run out.
        vl::Screen& s = g.desk.screen("vlns");
        s["scr"].setCaption("25000");
        s["miss"].setCaption("1000000000");
    });
    QTimer::singleShot(seconds * 1000, [&] { g.desk.end(); });
    QApplication::exec();
    for (std::size_t i = 1; i < poll.size(); ++i) std::printf("poll10 %.4f\n", ms(poll[i] - poll[i - 1]));
    for (std::size_t i = 1; i < lane.size(); ++i) std::printf("lane20 %.4f\n", ms(lane[i] - lane[i - 1]));
    return poll.size() > 1 && lane.size() > 1 ? 0 : 1;
}

// From the first screen shown to the game-over notice shown.
int untilGameOver(App& app, const char* first, int stage, const char* label) {
    Game g;
    g.desk.stage = stage;
    qint64 opened = -1, over = -1;
    app.shown = [&](const std::string& name) {
        if (name == first && opened < 0) opened = wall.nsecsElapsed();
        if (name == "gameover" && over < 0) {
            over = wall.nsecsElapsed();
            QTimer::singleShot(0, [&] { g.desk.end(); });
        }
    };
    g.host.start(first);
    QTimer::singleShot(60'000, [&] { g.desk.end(); });
    QApplication::exec();
    app.shown = nullptr;
    if (opened < 0 || over < 0) {
        std::fprintf(stderr, "%s: no game over\n", label);
        return 1;
    }
    std::printf("%s %.4f\n", label, ms(over - opened) / 1000.0);
    return 0;
}

int latency(App& app, int seconds) {
    Game g;
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<int> gap(40, 90);  // presses at random moments on the 10 ms grid
    qint64 pressed = -1, ticked = -1;
    std::string before;
    std::vector<double> paintAfterTick;
    int same = 0, timed = 0;
    std::vector<double> out;
    auto typ = [&]() -> vl::Control& { return g.desk.screen("zevoruvi")["typ"]; };

    app.repainted = [&](vl::qt::ScreenWindow& w) {
        if (pressed < 0 || w.screen().name() != "zevoruvi") return;
        if (typ().caption() == before) return;
        const qint64 now = wall.nsecsElapsed();
        out.push_back(ms(now - pressed));
        if (ticked >= 0) paintAfterTick.push_back(ms(now - ticked));
        pressed = -1;
        ticked = -1;
        ++timed;
    };
    // The moment the refresh tick has shown the new letter in the model (and asked for the paint).
    app.handled = [&] {
        if (pressed >= 0 && ticked < 0 && g.desk.screen("zevoruvi").isOpen() && typ().caption() != before)
            ticked = wall.nsecsElapsed();
    };
    std::function<void()> press = [&] {
        vl::Screen& s = g.desk.screen("zevoruvi");
        if (!s.isOpen() || vl::labelValue(s["tim"]) < 5) {
            g.desk.end();
            return;
        }
        if (pressed >= 0) {
            if (typ().caption() == before)
                ++same;  // the last press drew the letter already on show
            else
                out.push_back(ms(wall.nsecsElapsed() - pressed));  // shown but not yet painted: at least this
        }
        before = typ().caption();
        ticked = -1;
        const QChar c = QChar::fromLatin1(before.empty() ? 'A' : before[0]);
        QWidget* target = g.host.windowOf(s);
        pressed = wall.nsecsElapsed();
        // Stamped as the window system stamps its key events: monotonic milliseconds.
        auto* key = new QKeyEvent(QEvent::KeyPress, Qt::Key_A + (c.unicode() - 'A'), Qt::NoModifier, QString(c));
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        key->setTimestamp(static_cast<quint64>(t.tv_sec) * 1000 + static_cast<quint64>(t.tv_nsec) / 1'000'000);
        QCoreApplication::postEvent(target, key);
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A + (c.unicode() - 'A'),
                                                          Qt::NoModifier, QString(c)));
        QTimer::singleShot(gap(rng), press);
    };
    g.host.start("zevoruvi");
    QTimer::singleShot(1000, press);
    QTimer::singleShot(std::min(seconds, 54) * 1000, [&] { g.desk.end(); });
    QApplication::exec();
    app.repainted = nullptr;
    app.handled = nullptr;
    for (double v : out) std::printf("latency %.4f\n", v);
    for (double v : paintAfterTick) std::printf("paint_after_tick %.4f\n", v);
    std::printf("latency_same %d\n", same);
    return timed > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    App app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    wall.start();
    const std::string what = argc > 1 ? argv[1] : "";
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    if (what == "timers") return timers(app, seconds, true);
    if (what == "timers-bare") return timers(app, seconds, false);
    if (what == "gameover") return untilGameOver(app, "vlns", 0, "gameover");
    if (what == "battle5") return untilGameOver(app, "rpgtyp", 5, "battle5");
    if (what == "latency") return latency(app, seconds);
    std::fprintf(stderr, "usage: vl_qt_perf timers|gameover|battle5|latency [seconds]\n");
    return 2;
}
