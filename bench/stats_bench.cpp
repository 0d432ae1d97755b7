// Reading the play history back on the headless host: the statistics' queries alone over
// ten years of heavy play, and the statistics screen's opening up to its filled-in charts.
#include <benchmark/benchmark.h>

#include <ctime>

#include "history/stats.h"
#include "support/harness.h"
#include "synthetic_history.h"

namespace {

using vl::test::Harness;

const std::int64_t kEnd = 1797120000;  // 2026-12-13

void BM_ReadStats(benchmark::State& state) {
    vl::test::TempDir dir;
    const std::string path = dir.file(vl::history::kFileName);
    if (!vl::bench::makeHistory(path, static_cast<int>(state.range(0)), kEnd)) state.SkipWithError("no history");
    for (auto _ : state) {
        auto stats = vl::history::readStats(path);
        if (stats.modes[1].games.empty()) state.SkipWithError("nothing read");
        benchmark::DoNotOptimize(stats);
    }
}
BENCHMARK(BM_ReadStats)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The click on "STATISTICS" through the read's answer and the charts built from it.
void BM_OpenStatisticsFromTheScoreScreen(benchmark::State& state) {
    Harness h;
    if (!vl::bench::makeHistory(h.dir.file(vl::history::kFileName), static_cast<int>(state.range(0)), kEnd))
        state.SkipWithError("no history");
    h.start("yscore");
    for (auto _ : state) {
        h.click("yscore", "Label6");
        if (h.c("stats", "chart2").chart().series.empty()) state.SkipWithError("not filled in");
        state.PauseTiming();
        h.click("stats", "close");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenStatisticsFromTheScoreScreen)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
