// The lanes screen on the headless runtime: how fast a level-9 game runs on
// virtual time, and what one key press costs.
#include <benchmark/benchmark.h>

#include "support/harness.h"

using vl::test::Harness;

namespace {

// Level 9 held: score at 25000 (no strikes, so it stays there) and misses that never run out.
void openAtLevel9(Harness& h) {
    h.start("vlns");
    h.c("vlns", "scr").setCaption("25000");
    h.c("vlns", "miss").setCaption("1000000000");
    h.advance(10);
    if (h.caption("vlns", "level") != "9") throw std::logic_error("not at level 9");
}

// Simulated seconds per real second: each iteration is one second of game time, four 10 ms
// polls and moves every 20, 30 and 40 ms; damage is taken after each second as a host would.
void BM_LanesLevel9SimulatedSecond(benchmark::State& state) {
    Harness h;
    openAtLevel9(h);
    vl::Screen& s = h.screen("vlns");
    const auto handlersBefore = h.desk.handlersRun();
    for (auto _ : state) {
        h.advance(1000);
        benchmark::DoNotOptimize(s.takeDamage());
    }
    if (!h.isOpen("vlns") || h.caption("vlns", "level") != "9") state.SkipWithError("left level 9");
    state.counters["sim_s_per_real_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["handlers_per_sim_s"] =
        static_cast<double>(h.desk.handlersRun() - handlersBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LanesLevel9SimulatedSecond)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One striking key press: the strike test on all three lanes, a draw, the score written, the
// letter sent back. The caption only changes at a check tick, so every press strikes.
void BM_LanesStrikingKeyPress(benchmark::State& state) {
    Harness h;
    h.start("vlns");
    const int code = h.caption("vlns", "typ2")[0];
    for (auto _ : state) h.key(code);
    if (vl::labelValue(h.c("vlns", "scr")) != 100 * static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("a press did not strike");
}
BENCHMARK(BM_LanesStrikingKeyPress)->Repetitions(9)->ReportAggregatesOnly(true);

// The same press as the game sees it mid-lane: the letter away from 6000, so sending it back is
// a real move, and the damage taken afterwards as the host does after each event.
void BM_LanesStrikingKeyPressMidLane(benchmark::State& state) {
    Harness h;
    h.start("vlns");
    vl::Screen& s = h.screen("vlns");
    vl::Control& letter = s["typ2"];
    const int code = letter.caption()[0];
    s.takeDamage();
    for (auto _ : state) {
        letter.setLeft(3000);
        h.key(code);
        benchmark::DoNotOptimize(s.takeDamage());
    }
}
BENCHMARK(BM_LanesStrikingKeyPressMidLane)->Repetitions(9);

// A key that is not on show: the strike test alone.
void BM_LanesMissedKeyPress(benchmark::State& state) {
    Harness h;
    h.start("vlns");
    for (auto _ : state) h.key('B');
}
BENCHMARK(BM_LanesMissedKeyPress)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
