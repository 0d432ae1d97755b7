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

#include <sys/stat.h>

#include "history/store.h"
#include "modes/game_log.h"
#include "runtime/random.h"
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
double bookkeepingOnce(vl::GameLog& log, vl::Control& label, char letter) {
    label.setCaption(std::string(1, static_cast<char>('A' + (letter - 'A' + 1) % 26)));
    const auto t0 = Clock::now();
    log.struck(0, letter);
    log.showing(0, label);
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
            bookkeeping.push_back(bookkeepingOnce(log, side.c("zevoruvi", "typ"), static_cast<char>('A' + i % 26)));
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

namespace {

// Ten years of heavy daily play: 100 000 games through the store, each with the letters and
// wrong keys of a typical sprint. Reports the file's size and the time of one game's write.
void BM_TenYearsOfGames(benchmark::State& state) {
    constexpr int kGames = 100'000;
    for (auto _ : state) {
        vl::test::TempDir dir;
        const std::string path = dir.file("history.sqlite");
        vl::history::Store store(path, nullptr);
        vl::SeededRandom rng(27);
        std::vector<double> each;
        each.reserve(kGames);
        for (int i = 0; i < kGames; ++i) {
            vl::history::Game g;
            g.started = 1'800'000'000 + i * 3150;
            g.mode = i % 4 == 0 ? "lanes" : i % 4 == 1 ? "sprint" : i % 4 == 2 ? "battle" : "training";
            g.seconds = 60;
            g.score = 50 * (i % 150);
            g.strokes = i % 150;
            g.misses = 5;
            g.level = 1;
            g.outcome = "over";
            for (char c = 'A'; c <= 'Z'; ++c)
                if (rng.next() < 0.8) g.letters[c] = {4, 4, 4, 1500, {}};
            for (int k = 0; k < 5; ++k)
                g.letters['A' + static_cast<int>(rng.next() * 26)].pressed['A' + static_cast<int>(rng.next() * 26)]++;
            const auto t0 = Clock::now();
            store.add(g);
            each.push_back(ns(Clock::now() - t0));
        }
        struct stat st {};
        ::stat(path.c_str(), &st);
        const Figures f = figures(each);
        state.counters["games"] = kGames;
        state.counters["file_mib"] = static_cast<double>(st.st_size) / (1024.0 * 1024.0);
        state.counters["write_median_us"] = f.median / 1000.0;
        state.counters["write_p99_us"] = f.p99 / 1000.0;
    }
}
BENCHMARK(BM_TenYearsOfGames)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
