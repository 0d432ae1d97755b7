// The runtime's own costs on the headless host: one scheduler step and one dispatched click.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/harness.h"
#include "support/probe.h"

using vl::test::Harness;
using vl::test::Probe;

namespace {

// One step: the four 10 ms polls of the busiest screen fall due together; each reads a
// label and writes it back, and the host takes the damage as it does after every event.
void BM_SchedulerStepFourPolls(benchmark::State& state) {
    Harness h{Harness::NoScreens{}};
    std::vector<vl::ControlSpec> rows;
    for (int k = 0; k < 4; ++k) rows.push_back(vl::label("n" + std::to_string(k), "0").at(0, k * 300, 1500, 300));
    for (int k = 0; k < 4; ++k) rows.push_back(vl::timer("T" + std::to_string(k), 10, true));
    Probe& p = h.desk.add<Probe>(vl::Design{vl::test::window("p"), rows});
    for (int k = 0; k < 4; ++k)
        p.onTimer("T" + std::to_string(k), [&p, k] {
            vl::Control& n = p["n" + std::to_string(k)];
            vl::showNumber(n, vl::labelValue(n) + 1);
        });
    h.desk.start("p");
    for (auto _ : state) {
        h.desk.advanceTo(*h.desk.nextDue());
        benchmark::DoNotOptimize(p.takeDamage());
    }
    if (vl::labelValue(p["n3"]) != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("a poll did not tick");
}
BENCHMARK(BM_SchedulerStepFourPolls)->Repetitions(9)->ReportAggregatesOnly(true);

// One click: press and release on the back-most of 30 labels, so the hit test walks them all.
void BM_DispatchedClick(benchmark::State& state) {
    Harness h{Harness::NoScreens{}};
    std::vector<vl::ControlSpec> rows{vl::label("target", "0").at(0, 0, 9000, 6000)};
    for (int k = 0; k < 29; ++k) rows.push_back(vl::label("L" + std::to_string(k), "x").at(k * 300, 3000, 280, 300));
    Probe& p = h.desk.add<Probe>(vl::Design{vl::test::window("p"), rows});
    long clicks = 0;
    p.onClick("target", [&clicks] { ++clicks; });
    h.desk.start("p");
    for (auto _ : state) {
        h.desk.mouseDown(p, 100, 100, 1, false);
        h.desk.mouseUp(p, 100, 100, 1, false);
    }
    if (clicks != static_cast<long>(state.iterations())) state.SkipWithError("a click was lost");
}
BENCHMARK(BM_DispatchedClick)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
