// The strike path and what the history's bookkeeping adds to it, over 10 000 strikes:
// each strike timed alone, from the key press through the refresh tick that shows the next
// letter to the damage the host would repaint (the sprint as shipped, which records), and
// beside it the same strike's bookkeeping alone (GameLog's calls for one strike and the next
// letter shown) on a log of its own. Medians and 99th percentiles; without recording the
// path is the first figure less the second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "modes/game_log.h"
#include "support/harness.h"

using vl::test::Harness;

namespace {

using Clock = std::chrono::steady_clock;

double ns(Clock::duration d) { return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()); }

struct Figures {
    double median, p99;
};

Figures figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

// Strike, tick to the new letter, damage: the path from key event to repaint, headless.
double strikeOnce(std::unique_ptr<Harness>& h) {
    if (h->desk.now() >= 59000) {  // a fresh sprint before this one ends
        h = std::make_unique<Harness>();
        h->start("zevoruvi");
        h->advance(10);
    }
    const auto t0 = Clock::now();
    h->key(h->caption("zevoruvi", "typ")[0]);
    h->advance(10);
    benchmark::DoNotOptimize(h->screen("zevoruvi").takeDamage());
    return ns(Clock::now() - t0);
}

// One strike's bookkeeping alone, on a log of its own: the strike, the next letter shown.
double bookkeepingOnce(vl::GameLog& log, char letter) {
    const auto t0 = Clock::now();
    log.struck(0, letter);
    log.showing(0, std::string(1, static_cast<char>('A' + (letter - 'A' + 1) % 26)));
    return ns(Clock::now() - t0);
}

void BM_StrikePathAndItsBookkeeping(benchmark::State& state) {
    constexpr int kStrikes = 10'000;
    for (auto _ : state) {
        auto h = std::make_unique<Harness>();
        h->start("zevoruvi");
        h->advance(10);
        Harness side;
        side.start("zevoruvi");
        vl::GameLog log;
        log.begin(side.screen("zevoruvi"), "sprint");
        std::vector<double> path, bookkeeping;
        path.reserve(kStrikes);
        bookkeeping.reserve(kStrikes);
        for (int i = 0; i < kStrikes; ++i) {
            path.push_back(strikeOnce(h));
            bookkeeping.push_back(bookkeepingOnce(log, static_cast<char>('A' + i % 26)));
        }
        const Figures p = figures(path), b = figures(bookkeeping);
        state.counters["path_median_ns"] = p.median;
        state.counters["path_p99_ns"] = p.p99;
        state.counters["bookkeeping_median_ns"] = b.median;
        state.counters["bookkeeping_p99_ns"] = b.p99;
    }
}
BENCHMARK(BM_StrikePathAndItsBookkeeping)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
