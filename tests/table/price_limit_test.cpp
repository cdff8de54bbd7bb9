// A price is money, never physics: above a million dollars per MWh it is
// refused wherever a study gives it (once 3e34 $/MWh made the design point's
// pass fail, and --max-power derate it), and up to that bound every figure
// and total it prices is finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/table/chart_reading.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

TEST(PriceLimit, AboveTheBoundIsRefusedWhereverItIsGiven) {
  test::TempDir dir;
  const std::string series = dir.file("prices.csv");
  std::ofstream(series) << "price_per_mwh\n54\n2e6\n";
  const std::string design = dir.file("design.csv");
  std::ofstream(design) << "intake_temp_f\n48\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"price_per_mwh=3e34"}, "price_per_mwh=3e34: price_per_mwh must be above 0, up to 1000000"},
      {{"price_per_mwh=1000000.1", "--max-power"},
       "price_per_mwh=1000000.1: price_per_mwh must be above 0, up to 1000000"},
      {{"price_per_mwh=1:2000000:1000000"},
       "price_per_mwh=1:2000000:1000000: the point 1000001 is outside the limits: price_per_mwh must be above 0, up to "
       "1000000"},
      {{"--series", series}, series + ":3:1: price_per_mwh '2e6' is outside its limits: it must be above 0, up to 1000000"},
      {{"--series", design, "--change", "price_per_mwh=1000000"},
       design + ":2:1: the change takes price_per_mwh to 1000054, which is not above 0, up to 1000000"},
      {{"--change-to", "price_per_mwh=2e6"}, "price_per_mwh=2e6: price_per_mwh must be above 0, up to 1000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const test::RunResult r = test::run_table_command(std::vector<std::string_view>(c.args.begin(), c.args.end()));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "corvale-table: " + c.err + "\n");
  }
}

// Every field of a CSV table that is a number is finite.
void expect_finite(const test::CsvTable& table) {
  for (std::size_t i = 0; i < table.rows.size(); ++i)
    for (std::size_t k = 0; k < table.header.size(); ++k) {
      const std::string& field = table.rows[i][k];
      char* end = nullptr;
      const double value = std::strtod(field.c_str(), &end);
      if (end != field.c_str()) {
        EXPECT_TRUE(std::isfinite(value)) << table.header[k] << " " << field;
      }
    }
}

TEST(PriceLimit, AtTheBoundEveryFigureAndTotalIsFinite) {
  // The design point at the bound keeps its own power.
  const test::CsvTable design = test::run_csv({"price_per_mwh=1000000", "--max-power"});
  EXPECT_EQ(design.field(0, "status"), "");
  EXPECT_EQ(design.field(0, "max_power_level"), "1");
  EXPECT_EQ(design.field(0, "value_per_day"), "1.57153188e+10");
  expect_finite(design);
  // The highest output, a shutdown and a derated hour, each at the bound,
  // of hours up to the most a series holds, with the price changed to it.
  test::TempDir dir;
  const std::string path = dir.file("dear.csv");
  std::ofstream(path) << "intake_temp_f,power_level,cleanliness,price_per_mwh,hours\n"
                         "100,1.05,1,1000000,5e268\n"
                         "95,1,0.95,1000000,2.5e268\n"
                         "84,1,0.95,1000000,2.5e268\n";
  const std::vector<std::string_view> args = {"--series", path.c_str(), "--max-power", "--change-to",
                                              "price_per_mwh=1000000", "--change", "intake_temp_f=-10"};
  const test::CsvTable rows = test::run_csv(args);
  ASSERT_EQ(rows.rows.size(), 3u);
  for (std::size_t i = 0; i < rows.rows.size(); ++i)
    EXPECT_EQ(rows.field(i, "status").find("Unable to compute"), std::string::npos) << rows.field(i, "status");
  EXPECT_EQ(rows.field(1, "status"), "limits not met");
  expect_finite(rows);
  std::vector<std::string_view> with_totals = args;
  with_totals.push_back("--totals");
  const test::CsvTable totals = test::run_csv(with_totals);
  EXPECT_EQ(totals.real(0, "hours"), 1e269);
  expect_finite(totals);
}

}  // namespace
}  // namespace corvale
