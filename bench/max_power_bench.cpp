// Cost of the highest power within the limits (--max-power): the example
// year 20 F warmer (the changed case of --change intake_temp_f=20), on one
// core and on all; a warm year whose hours hardly ever repeat (the same
// shape, unrounded and drifting by 0.00002 F an hour: 8,746 different
// temperatures), so that few answers can be remembered; and a million rows
// of as many different temperatures from 65 to 88 F. And the passes the
// example year's searches make on one job and on 15 (the memory of answers
// shared by the threads, a point searched once).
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

// The example year 20 F warmer solved as the run solves it, its searches'
// passes counted (passes: of the run; searches: points searched).
void BM_MaxPowerExampleYearPasses(benchmark::State& state) {
  const std::vector<std::string_view> args = {"--series", example_year, "--totals", "--max-power", "--change",
                                              "intake_temp_f=20"};
  const TableRequest request = parse_table_args(args);
  const PlantState start = table_start_state(request);
  double passes = 0, searches = 0;
  for (auto _ : state) {
    SeriesInput input(request.series_path, SeriesOptions{});
    input.check(nullptr);
    SeriesSource source(input, request.series_path);
    const SolverChain chain(request, start);
    ParallelSolve solving(chain, static_cast<int>(state.range(0)));
    PointBatch batch;
    source.rewind();
    while (fill_batch(source, batch))
      if (solving.solve(batch)) state.SkipWithError("a row's solve threw");
    passes = static_cast<double>(chain.search_memory().passes());
    searches = static_cast<double>(chain.search_memory().searches());
  }
  state.counters["passes"] = passes;
  state.counters["searches"] = searches;
  state.counters["jobs"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_MaxPowerExampleYearPasses)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvale
