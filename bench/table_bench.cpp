// Cost of a what-if table of 10,000 points: a sweep of the circulating flow
// from 200,000 to 399,980 gpm by 20 gpm, solved and written whole (text with
// the screen's masks, and CSV), and the solving alone.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string_view>
#include <vector>

#include "table/sweep_points.h"
#include "table/table_point.h"
#include "table/table_request.h"
#include "table/table_run.h"

namespace corvale {
namespace {

constexpr std::string_view flow_sweep = "circ_gpm=200000:399980:20";  // 10,000 points

void run_sweep(benchmark::State& state, std::vector<std::string_view> args) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    int status = run_table(args, out, err);
    bytes = out.str().size();
    benchmark::DoNotOptimize(status);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_TableSweepText(benchmark::State& state) { run_sweep(state, {flow_sweep}); }
BENCHMARK(BM_TableSweepText)->Unit(benchmark::kMillisecond);

void BM_TableSweepCsv(benchmark::State& state) { run_sweep(state, {flow_sweep, "--csv"}); }
BENCHMARK(BM_TableSweepCsv)->Unit(benchmark::kMillisecond);

// The same points solved into rows, nothing formatted.
void BM_TableSweepSolveOnly(benchmark::State& state) {
  std::vector<std::string_view> args = {flow_sweep};
  TableRequest request = parse_table_args(args);
  std::vector<float> points = sweep_points(request.sweeps[0]);
  PlantState start = table_start_state(request);
  for (auto _ : state) {
    for (float point : points) {
      InputSetting swept{request.sweeps[0].input, point};
      TableRow row = solve_point(start, {&swept, 1});
      benchmark::DoNotOptimize(row);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(points.size()));
}
BENCHMARK(BM_TableSweepSolveOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvale
