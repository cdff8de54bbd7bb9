// Cost of a what-if table of 10,000 points: a sweep of the circulating flow
// from 200,000 to 399,980 gpm by 20 gpm, solved and written whole (text with
// the screen's masks, and CSV), and the solving alone. And the cost of a
// series: a year of hourly intake temperatures (8,760 rows, the seasonal
// and daily swing of examples/make_year.py) read from its file, solved and
// written with its totals, and a million rows of the same (the year
// repeated); per row, to set against a sweep point. And a million rows far
// from design as CSV, text and totals on one job and on 15 in the same
// iteration, the ratio of their wall times what the threads give.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "table/study/sweep_points.h"
#include "table/study/table_point.h"
#include "table/study/table_request.h"
#include "table/study/table_run.h"
#include "bench/study_runs.h"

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
  std::vector<float> points = sweep_points(request.sweeps[0], request.plant.limits);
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

// A series file of `rows` rows of all nine columns (a time label, the
// seven inputs and hours), drawn at random within the inputs' ordinary
// ranges from a fixed seed, as bench/series_rows.py draws them (with
// another generator, so other values): every row a point of its own.
std::string nine_column_series_file(long rows) {
  std::string path = "/tmp/corvale_bench_nine_columns_" + std::to_string(rows) + ".csv";
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << "time,power_level,circ_gpm,intake_temp_f,cleanliness,recirc_frac,hotwell_dev_f,vacuum_loss_inhg,hours\n";
  std::mt19937_64 random(1);
  auto within = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  for (long row = 0; row < rows; ++row) {
    char line[160];
    std::snprintf(line, sizeof line, "2026-01-01T%02ld:00,%.3f,%.0f,%.1f,%.2f,%.5f,%.1f,%.2f,1\n", row % 24,
                  within(0.5, 1.0), within(250000, 330000), within(35, 80), within(0.7, 1), within(0.00001, 0.1),
                  within(0, 3), within(0, 0.5));
    file << line;
  }
  return path;
}

void run_series_file(benchmark::State& state, const std::string& path, long rows, std::vector<std::string_view> extra) {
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

void run_series(benchmark::State& state, long rows, std::vector<std::string_view> extra) {
  run_series_file(state, series_file(rows), rows, std::move(extra));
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

// A million rows of all nine columns on one thread and on every processor
// (the argument is --jobs; in wall time, since the workers' time is not
// the calling thread's): as text, whose lines are made by the threads
// that solve them, and as totals alone and with a changed case, where solving is
// most of the work.
const int every_processor = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

void run_series_jobs(benchmark::State& state, std::vector<std::string_view> extra) {
  constexpr long rows = 1000000;
  static const std::string path = nine_column_series_file(rows);
  const std::string jobs = std::to_string(state.range(0));
  extra.insert(extra.end(), {"--jobs", jobs});
  run_series_file(state, path, rows, extra);
}

void BM_SeriesMillionRowsTextJobs(benchmark::State& state) { run_series_jobs(state, {}); }
BENCHMARK(BM_SeriesMillionRowsTextJobs)->Arg(1)->Arg(every_processor)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_SeriesMillionRowsTotalsJobs(benchmark::State& state) { run_series_jobs(state, {"--totals"}); }
BENCHMARK(BM_SeriesMillionRowsTotalsJobs)->Arg(1)->Arg(every_processor)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_SeriesMillionRowsChangedTotalsJobs(benchmark::State& state) {
  run_series_jobs(state, {"--totals", "--change", "intake_temp_f=2"});
}
BENCHMARK(BM_SeriesMillionRowsChangedTotalsJobs)
    ->Arg(1)
    ->Arg(every_processor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// A million rows far from design, each a point of its own: intake 40 to
// 100 F, flow 150,000 to 450,000 gpm, cleanliness 0.5 to 1, power 0.25 to
// 1, recirculation up to 0.3, drawn from a fixed seed.
const std::string& far_from_design_file() {
  static const std::string path = [] {
    std::string name = "/tmp/corvale_bench_far_from_design.csv";
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file << "time,intake_temp_f,circ_gpm,cleanliness,power_level,recirc_frac\n";
    std::mt19937_64 random(2);
    auto within = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    for (long row = 0; row < 1000000; ++row) {
      char line[128];
      std::snprintf(line, sizeof line, "h%ld,%.1f,%.0f,%.3f,%.3f,%.5f\n", row, within(40, 100), within(150000, 450000),
                    within(0.5, 1), within(0.25, 1), within(0.00001, 0.3));
      file << line;
    }
    return name;
  }();
  return path;
}

// On one job and on 15, one after the other in each iteration: the
// counter `faster` is the one's wall time over the other's.
void BM_FarFromDesignMillionCsv(benchmark::State& state) {
  bench::run_study_against_one_job(state, {"--series", far_from_design_file(), "--csv"}, 1000000, 15);
}
BENCHMARK(BM_FarFromDesignMillionCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_FarFromDesignMillionText(benchmark::State& state) {
  bench::run_study_against_one_job(state, {"--series", far_from_design_file()}, 1000000, 15);
}
BENCHMARK(BM_FarFromDesignMillionText)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_FarFromDesignMillionTotals(benchmark::State& state) {
  bench::run_study_against_one_job(state, {"--series", far_from_design_file(), "--totals"}, 1000000, 15);
}
BENCHMARK(BM_FarFromDesignMillionTotals)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The same intake temperatures as a sweep: the cost of one sweep point
// written as text, against which a series row is measured.
void BM_TableIntakeSweepText(benchmark::State& state) { run_sweep(state, {"intake_temp_f=29:100:0.0071"}); }
BENCHMARK(BM_TableIntakeSweepText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvale
