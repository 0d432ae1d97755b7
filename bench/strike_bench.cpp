// The strike path on the headless runtime: from a key press on the sprint screen to the
// new pick, and on to the new letter on show at the next refresh.
#include <benchmark/benchmark.h>

#include <memory>

#include "support/harness.h"

using vl::test::Harness;

namespace {

// Key press to new pick: strike test over the alphabet, one draw, score and strokes written.
// The caption changes only at the refresh, so every press strikes.
void BM_SprintStrikingKeyPress(benchmark::State& state) {
    Harness h;
    h.start("zevoruvi");
    h.advance(10);
    const int code = h.caption("zevoruvi", "typ")[0];
    for (auto _ : state) h.key(code);
    if (vl::labelValue(h.c("zevoruvi", "dsu")) != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("a press did not strike");
}
BENCHMARK(BM_SprintStrikingKeyPress)->Repetitions(9)->ReportAggregatesOnly(true);

// A wrong key: the whole strike test runs and finds nothing.
void BM_SprintWrongKeyPress(benchmark::State& state) {
    Harness h;
    h.start("zevoruvi");
    h.advance(10);
    const int code = h.caption("zevoruvi", "typ")[0] == 'A' ? 'B' : 'A';
    for (auto _ : state) h.key(code);
    if (h.caption("zevoruvi", "dsu") != "0") state.SkipWithError("a wrong key struck");
}
BENCHMARK(BM_SprintWrongKeyPress)->Repetitions(9)->ReportAggregatesOnly(true);

// Press to letter on show: the press, the 10 ms of ticks that follow (refresh, end check),
// and the damage taken as the host does after each event. A fresh run replaces one near its end.
void BM_SprintPressToNewLetterShown(benchmark::State& state) {
    auto h = std::make_unique<Harness>();
    h->start("zevoruvi");
    h->advance(10);
    std::int64_t strokes = 0, expected = 0;
    for (auto _ : state) {
        if (h->desk.now() >= 59000) {
            state.PauseTiming();
            strokes += vl::labelValue(h->c("zevoruvi", "dsu"));
            h = std::make_unique<Harness>();
            h->start("zevoruvi");
            h->advance(10);
            state.ResumeTiming();
        }
        h->key(h->caption("zevoruvi", "typ")[0]);
        h->advance(10);
        benchmark::DoNotOptimize(h->screen("zevoruvi").takeDamage());
        ++expected;
    }
    strokes += vl::labelValue(h->c("zevoruvi", "dsu"));
    if (strokes != expected) state.SkipWithError("a press did not strike");
}
BENCHMARK(BM_SprintPressToNewLetterShown)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
