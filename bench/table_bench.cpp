// Cost of a what-if table of 10,000 points: a sweep of the circulating flow
// from 200,000 to 399,980 gpm by 20 gpm, solved and written whole (text with
// the screen's masks, and CSV), and the solving alone. And the cost of a
// series: a year of hourly intake temperatures (8,760 rows, the seasonal
// and daily swing of examples/make_year.py) read from its file, solved and
// written with its totals, and a million rows of the same (the year
// repeated); per row, to set against a sweep point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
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

// A series file of `rows` hourly rows (label, intake temperature), written
// once per size into the temporary folder.
std::string series_file(long rows) {
  std::string path = "/tmp/corvale_bench_series_" + std::to_string(rows) + ".csv";
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << "time,intake_temp_f\n";
  constexpr double pi = 3.14159265358979323846;
  for (long hour = 0; hour < rows; ++hour) {
    long in_year = hour % 8760;
    double day = static_cast<double>(in_year) / 24;
    double intake_f = 55 - 9 * std::cos(2 * pi * (day - 45) / 365) + 1.5 * std::cos(2 * pi * ((in_year % 24) - 15) / 24);
    char line[64];
    std::snprintf(line, sizeof line, "h%ld,%.1f\n", hour, std::round(intake_f * 10) / 10);
    file << line;
  }
  return path;
}

void run_series(benchmark::State& state, long rows, std::vector<std::string_view> extra) {
  std::string path = series_file(rows);
  std::vector<std::string_view> args = {"--series", path};
  args.insert(args.end(), extra.begin(), extra.end());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    int status = run_table(args, out, err);
    if (status != 0) state.SkipWithError(err.str().c_str());
    bytes = out.str().size();
    benchmark::DoNotOptimize(status);
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_SeriesYearText(benchmark::State& state) { run_series(state, 8760, {}); }
BENCHMARK(BM_SeriesYearText)->Unit(benchmark::kMillisecond);

void BM_SeriesYearTotals(benchmark::State& state) { run_series(state, 8760, {"--totals"}); }
BENCHMARK(BM_SeriesYearTotals)->Unit(benchmark::kMillisecond);

void BM_SeriesYearChangedTotals(benchmark::State& state) {
  run_series(state, 8760, {"--totals", "--change", "intake_temp_f=2"});
}
BENCHMARK(BM_SeriesYearChangedTotals)->Unit(benchmark::kMillisecond);

void BM_SeriesMillionRowsText(benchmark::State& state) { run_series(state, 1000000, {}); }
BENCHMARK(BM_SeriesMillionRowsText)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same intake temperatures as a sweep: the cost of one sweep point
// written as text, against which a series row is measured.
void BM_TableIntakeSweepText(benchmark::State& state) { run_sweep(state, {"intake_temp_f=29:100:0.0071"}); }
BENCHMARK(BM_TableIntakeSweepText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvale
