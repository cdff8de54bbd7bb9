// Cost of inputs fitted to readings (--solve): a year of hourly readings
// (the example year's intake temperatures, a condenser fouling by 0.006 a
// day and cleaned every 30 days), the backpressure read to 0.01 in.Hg and
// the rise to 0.01 F; the cleanliness fitted to the backpressure alone,
// and with the flow fitted to the rise beside it; on one core and on all.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/study_runs.h"
#include "table/study/table_run.h"

namespace corvale {
namespace {

const std::string example_year = std::string(CORVALE_SOURCE_DIR) + "/examples/year_intake.csv";

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  return fields;
}

// The readings file: with `has_rise` the rise too.
std::string write_readings_file(bool has_rise) {
  const std::string path = std::string("/tmp/corvale_bench_readings_") + (has_rise ? "two" : "one") + ".csv";
  // The plant of each hour, solved by the tool itself.
  std::ifstream year(example_year);
  std::string line;
  std::getline(year, line);
  std::string truth = "time,intake_temp_f,cleanliness\n";
  std::vector<std::string> times, intakes;
  for (long hour = 0; std::getline(year, line); ++hour) {
    const std::vector<std::string> fields = split(line);
    const double days_since_cleaning = static_cast<double>(hour % (30 * 24)) / 24;
    char cleanliness[32];
    std::snprintf(cleanliness, sizeof cleanliness, "%.4f", 0.95 - 0.006 * days_since_cleaning);
    truth += fields[0] + "," + fields[1] + "," + cleanliness + "\n";
    times.push_back(fields[0]);
    intakes.push_back(fields[1]);
  }
  const std::string truth_path = "/tmp/corvale_bench_truth.csv";
  std::ofstream(truth_path, std::ios::binary | std::ios::trunc) << truth;
  std::ostringstream solved, err;
  const std::vector<std::string_view> args = {"--series", truth_path, "--csv"};
  if (run_table(args, solved, err) != 0) throw std::runtime_error("the readings' plant: " + err.str());
  std::stringstream rows(solved.str());
  std::getline(rows, line);
  const std::vector<std::string> header = split(line);
  std::size_t bp = 0, rise = 0;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] == "backpressure") bp = i;
    if (header[i] == "cond_dt_f") rise = i;
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << "time,intake_temp_f,backpressure" << (has_rise ? ",cond_dt_f" : "") << "\n";
  for (std::size_t row = 0; std::getline(rows, line); ++row) {
    const std::vector<std::string> fields = split(line);
    char readings[64];
    std::snprintf(readings, sizeof readings, "%.2f", std::stod(fields[bp]));
    file << times[row] << "," << intakes[row] << "," << readings;
    if (has_rise) {
      std::snprintf(readings, sizeof readings, ",%.2f", std::stod(fields[rise]));
      file << readings;
    }
    file << "\n";
  }
  return path;
}

// Each file written once, on its first use.
const std::string& readings_file(bool has_rise) {
  static const std::string one = write_readings_file(false);
  static const std::string two = write_readings_file(true);
  return has_rise ? two : one;
}

// Range: the jobs; 0 for every processor.
void BM_FitYearOneSolve(benchmark::State& state) {
  const std::string& path = readings_file(false);
  bench::run_study(state, {"--series", path, "--totals", "--solve", "cleanliness:backpressure"}, 8760);
}
BENCHMARK(BM_FitYearOneSolve)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_FitYearTwoSolves(benchmark::State& state) {
  const std::string& path = readings_file(true);
  bench::run_study(state, {"--series", path, "--totals", "--solve", "circ_gpm:cond_dt_f", "--solve",
                           "cleanliness:backpressure", "--within", "circ_gpm=250000:350000"},
                   8760);
}
BENCHMARK(BM_FitYearTwoSolves)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvale
