// How evenly a 10 ms timer ticks on the real host: one screen, one 10 ms timer
// writing a label every tick (so every tick paints), measured over 5 s.
// Run under a display, e.g. `xvfb-run build/bin/vl_qt_timer_bench`.
#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "qt/qt_host.h"
#include "runtime/desktop.h"

namespace {

constexpr int kIntervalMs = 10;
constexpr int kRunMs = 5000;

class Ticker : public vl::Screen {
public:
    Ticker(vl::Desktop& d, vl::QtHost& host, std::vector<qint64>& stamps)
        : Screen(d, {{"bench", 3000, 3000, 3000, 1500, 0x000000},
                     {vl::label("count").at(120, 120, 2700, 400).foreColor(0xFFFFFF).clear(),
                      vl::timer("Timer1", kIntervalMs, true)}}) {
        onTimer("Timer1", [this, &host, &stamps] {
            stamps.push_back(host.elapsedNs());
            showNumber((*this)["count"], static_cast<std::int64_t>(stamps.size()));
            if (stamps.back() - stamps.front() >= kRunMs * 1'000'000LL) desktop().end();
        });
    }
};

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::vector<qint64> stamps;
    stamps.reserve(kRunMs / kIntervalMs + 16);

    vl::QtHost host;
    vl::Desktop desk(host, host.now());
    host.attach(desk);
    desk.add<Ticker>(host, stamps);
    host.start("bench");
    const qint64 opened = desk.now() * 1'000'000LL;  // the grid starts at the opening, in whole ms
    QApplication::exec();

    // Period error: how far each gap between ticks is from 10 ms. Grid error: how
    // far each tick ran from the nearest instant of its grid (which starts when the
    // screen opened), early or late.
    std::vector<double> periodErr, gridErr;
    for (std::size_t i = 1; i < stamps.size(); ++i)
        periodErr.push_back(std::abs(static_cast<double>(stamps[i] - stamps[i - 1]) / 1e6 - kIntervalMs));
    for (qint64 t : stamps) {
        const double sinceOpen = static_cast<double>(t - opened) / 1e6;
        gridErr.push_back(std::abs(sinceOpen - std::round(sinceOpen / kIntervalMs) * kIntervalMs));
    }
    const auto span = stamps.empty() ? 0 : stamps.back() - stamps.front();
    const int instants = static_cast<int>(std::llround(static_cast<double>(span) / 1e6 / kIntervalMs)) + 1;
    std::printf("10 ms timer on the Qt host over %.0f ms: %zu ticks in %d grid instants (%d skipped as late)\n",
                static_cast<double>(span) / 1e6, stamps.size(), instants, instants - static_cast<int>(stamps.size()));
    std::printf("period error          median %.3f ms  p99 %.3f ms  max %.3f ms\n", percentile(periodErr, 0.5),
                percentile(periodErr, 0.99), percentile(periodErr, 1.0));
    std::printf("grid error            median %.3f ms  p99 %.3f ms\n", percentile(gridErr, 0.5),
                percentile(gridErr, 0.99));
    return 0;
}
