// Cost of the highest power within the limits (--max-power): the example
// year 20 F warmer (the changed case of --change intake_temp_f=20), on one
// core and on all; a warm year whose hours hardly ever repeat (the same
// shape, unrounded and drifting by 0.00002 F an hour: 8,746 different
// temperatures), so that few answers can be remembered; and a million rows
// of as many different temperatures from 65 to 88 F.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "table/table_run.h"

namespace corvale {
namespace {

const std::string example_year = std::string(CORVALE_SOURCE_DIR) + "/examples/year_intake.csv";

// A series file of one intake temperature per row, written once.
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

std::string warm_year_file() {
  constexpr double pi = 3.14159265358979323846;
  return temperature_file("warm_year", 8760, [](long hour) {
    const double day = static_cast<double>(hour) / 24;
    return 75 - 9 * std::cos(2 * pi * (day - 55) / 365) + 1.5 * std::cos(2 * pi * static_cast<double>((hour % 24) - 15) / 24) +
           static_cast<double>(hour) * 2e-5;
  });
}

// The golden ratio's fractions spread the rows evenly over the range,
// each a different single.
std::string warm_million_file() {
  return temperature_file("warm_million", 1000000, [](long row) {
    const double golden = 0.6180339887498949;
    const double share = static_cast<double>(row) * golden - std::floor(static_cast<double>(row) * golden);
    return 65 + 23 * share;
  });
}

std::string jobs_of(benchmark::State& state) {
  const long jobs = state.range(0) > 0 ? state.range(0) : static_cast<long>(std::thread::hardware_concurrency());
  state.counters["jobs"] = static_cast<double>(jobs);
  return std::to_string(jobs);
}

void run(benchmark::State& state, std::vector<std::string_view> args, long rows) {
  const std::string jobs = jobs_of(state);
  args.push_back("--jobs");
  args.push_back(jobs);
  for (auto _ : state) {
    std::ostringstream out, err;
    const int status = run_table(args, out, err);
    if (status != 0) state.SkipWithError(err.str().c_str());
    benchmark::DoNotOptimize(status);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

// Range: the jobs; 0 for every processor.
void BM_MaxPowerExampleYearPlus20F(benchmark::State& state) {
  run(state, {"--series", example_year, "--totals", "--max-power", "--change", "intake_temp_f=20"}, 8760);
}
BENCHMARK(BM_MaxPowerExampleYearPlus20F)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_MaxPowerYearNoRepeats(benchmark::State& state) {
  const std::string path = warm_year_file();
  run(state, {"--series", path, "--totals", "--max-power"}, 8760);
}
BENCHMARK(BM_MaxPowerYearNoRepeats)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_MaxPowerMillionRows(benchmark::State& state) {
  const std::string path = warm_million_file();
  run(state, {"--series", path, "--totals", "--max-power"}, 1000000);
}
BENCHMARK(BM_MaxPowerMillionRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace corvale
