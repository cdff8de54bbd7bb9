// Cost of the highest power within the limits (--max-power): the example
// year 20 F warmer (the changed case of --change intake_temp_f=20), on one
// core and on all; a warm year whose hours hardly ever repeat (the same
// shape, unrounded and drifting by 0.00002 F an hour: 8,746 different
// temperatures), so that few answers can be remembered; and a million rows
// of as many different temperatures from 65 to 88 F. And the example
// year's CPU time and the passes its searches make on one job and on 15
// (the memory of answers shared by the threads, a point searched once).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/study_runs.h"
#include "table/study/parallel_solve.h"
#include "table/study/point_batch.h"
#include "table/study/solver_chain.h"
#include "table/study/point_source.h"
#include "table/series/series_input.h"
#include "table/study/table_point.h"
#include "table/study/table_request.h"

namespace corvale {
namespace {

const std::string example_year = std::string(CORVALE_SOURCE_DIR) + "/examples/year_intake.csv";

// A series file of one intake temperature per row.
template <class TemperatureOf>
std::string temperature_file(std::string_view name, long rows, TemperatureOf temperature_of) {
  std::string path = "/tmp/corvale_bench_" + std::string(name) + ".csv";
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << "time,intake_temp_f\n";
  for (long hour = 0; hour < rows; ++hour) {
    char line[64];
    std::snprintf(line, sizeof line, "h%ld,%.9f\n", hour, temperature_of(hour));
    file << line;
  }
  return path;
}

// Each file written once, on its first use.
const std::string& warm_year_file() {
  static const std::string path = temperature_file("warm_year", 8760, [](long hour) {
    constexpr double pi = 3.14159265358979323846;
    const double day = static_cast<double>(hour) / 24;
    return 75 - 9 * std::cos(2 * pi * (day - 55) / 365) + 1.5 * std::cos(2 * pi * static_cast<double>((hour % 24) - 15) / 24) +
           static_cast<double>(hour) * 2e-5;
  });
  return path;
}

// The golden ratio's fractions spread the rows evenly over the range,
// each a different single.
const std::string& warm_million_file() {
  static const std::string path = temperature_file("warm_million", 1000000, [](long row) {
    const double golden = 0.6180339887498949;
    const double share = static_cast<double>(row) * golden - std::floor(static_cast<double>(row) * golden);
    return 65 + 23 * share;
  });
  return path;
}

// Range: the jobs; 0 for every processor.
void BM_MaxPowerExampleYearPlus20F(benchmark::State& state) {
  bench::run_study(state, {"--series", example_year, "--totals", "--max-power", "--change", "intake_temp_f=20"}, 8760);
}
BENCHMARK(BM_MaxPowerExampleYearPlus20F)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond);

void BM_MaxPowerYearNoRepeats(benchmark::State& state) {
  bench::run_study(state, {"--series", warm_year_file(), "--totals", "--max-power"}, 8760);
}
BENCHMARK(BM_MaxPowerYearNoRepeats)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_MaxPowerMillionRows(benchmark::State& state) {
  bench::run_study(state, {"--series", warm_million_file(), "--totals", "--max-power"}, 1000000);
}
BENCHMARK(BM_MaxPowerMillionRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// The example year 20 F warmer on one job and on 15, one after the other
// in each iteration: the process's CPU time of the whole run on each
// (cpu_1_ms, cpu_15_ms; cpu_ratio the one over the other) and the passes
// its searches judge on each (passes_1, passes_15; searches: points
// searched), the year solved as the run solves it.
void BM_MaxPowerExampleYearPasses(benchmark::State& state) {
  const std::vector<std::string_view> args = {"--series", example_year, "--totals", "--max-power", "--change",
                                              "intake_temp_f=20"};
  const TableRequest request = parse_table_args(args);
  const PlantState start = table_start_state(request);
  constexpr int job_counts[] = {1, 15};
  double cpu_s[2] = {0, 0}, passes[2] = {0, 0}, searches[2] = {0, 0};
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      cpu_s[k] += bench::run_once(state, args, job_counts[k]).cpu_s;
      SeriesInput input(request.series_path, SeriesOptions{});
      input.check(nullptr);
      SeriesSource source(input, request.series_path);
      const SolverChain chain(request, start);
      ParallelSolve solving(chain, job_counts[k]);
      PointBatch batch;
      source.rewind();
      while (fill_batch(source, batch))
        if (solving.solve(batch)) state.SkipWithError("a row's solve threw");
      passes[k] = static_cast<double>(chain.search_memory().passes());
      searches[k] = static_cast<double>(chain.search_memory().searches());
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["cpu_1_ms"] = cpu_s[0] / runs * 1e3;
  state.counters["cpu_15_ms"] = cpu_s[1] / runs * 1e3;
  state.counters["cpu_ratio"] = cpu_s[1] / cpu_s[0];
  state.counters["passes_1"] = passes[0];
  state.counters["passes_15"] = passes[1];
  state.counters["searches_1"] = searches[0];
  state.counters["searches_15"] = searches[1];
}
BENCHMARK(BM_MaxPowerExampleYearPasses)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvale
