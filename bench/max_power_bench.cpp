// Cost of the highest power within the limits (--max-power): the example
// year 20 F warmer (the changed case of --change intake_temp_f=20), on one
// core and on all; the same year with no hour's conditions repeated (the temperatures unrounded), where no answer
// can be remembered; and a million such rows.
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

// `rows` hourly intake temperatures of the example year's shape, 20 F
// warmer, none the same single as another: unrounded within a year, each
// year a ten-thousandth of a degree (some 13 single steps) above the last.
std::string warm_rows_file(long rows) {
  std::string path = "/tmp/corvale_bench_warm_" + std::to_string(rows) + ".csv";
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << "time,intake_temp_f\n";
  constexpr double pi = 3.14159265358979323846;
  for (long hour = 0; hour < rows; ++hour) {
    const long in_year = hour % 8760;
    const double day = static_cast<double>(in_year) / 24;
    const double intake_f = 75 - 9 * std::cos(2 * pi * (day - 55) / 365) +
                            1.5 * std::cos(2 * pi * static_cast<double>((in_year % 24) - 15) / 24) +
                            static_cast<double>(hour / 8760) * 1e-4;
    char line[64];
    std::snprintf(line, sizeof line, "h%ld,%.9f\n", hour, intake_f);
    file << line;
  }
  return path;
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
  const std::string path = warm_rows_file(8760);
  run(state, {"--series", path, "--totals", "--max-power"}, 8760);
}
BENCHMARK(BM_MaxPowerYearNoRepeats)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_MaxPowerMillionRows(benchmark::State& state) {
  const std::string path = warm_rows_file(1000000);
  run(state, {"--series", path, "--totals", "--max-power"}, 1000000);
}
BENCHMARK(BM_MaxPowerMillionRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace corvale
