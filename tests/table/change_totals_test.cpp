// The totals of a series with a changed case (--change with --totals): the
// given case's totals, the changed case's (`changed_`, summed over the
// changed rows) and their difference (`delta_`, changed less given), each
// worked out by hand from the figures the rows print, in double over the
// singles: MWh the output times the hours, dollars the day's figure / 24
// times the hours.
#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "tests/table/chart_reading.h"
#include "tests/table/table_runs.h"
#include "tests/test_support.h"

namespace corvale {
namespace {

using test::hex;

// A row's figures that the totals take, as the CSV prints them.
struct PrintedRow {
  std::string_view intake_temp_f, gross_mwe, value_per_day, gain_loss_per_day, bp_alarm, dt_alarm, temp_alarm, hours;
};

// The series of `rows` (intake temperature and hours), without a change.
test::CsvTable series_rows(const test::TempDir& dir, std::string_view name, std::span<const PrintedRow> rows) {
  std::string path = dir.file(name);
  std::ofstream file(path);
  file << "intake_temp_f,hours\n";
  for (const PrintedRow& row : rows) file << row.intake_temp_f << ',' << row.hours << '\n';
  file.close();
  return test::run_csv({"--series", path});
}

void expect_rows(const test::CsvTable& table, std::span<const PrintedRow> expected) {
  ASSERT_EQ(table.rows.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].intake_temp_f);
    EXPECT_EQ(table.field(i, "gross_mwe"), expected[i].gross_mwe);
    EXPECT_EQ(table.field(i, "value_per_day"), expected[i].value_per_day);
    EXPECT_EQ(table.field(i, "gain_loss_per_day"), expected[i].gain_loss_per_day);
    EXPECT_EQ(table.field(i, "bp_alarm"), expected[i].bp_alarm);
    EXPECT_EQ(table.field(i, "dt_alarm"), expected[i].dt_alarm);
    EXPECT_EQ(table.field(i, "temp_alarm"), expected[i].temp_alarm);
    EXPECT_EQ(table.field(i, "status"), "");
  }
}

// Three rows 10 F warmer: every row computes in both cases, the output
// falls, and warmer rows reach backpressure level 1 and the outlet limit.
TEST(ChangeTotals, ChangedTotalsAreTheChangedRowsAndDeltaTheChangedLessTheGiven) {
  const PrintedRow given[] = {
      {"48", "654.804932", "848627.188", "0", "0", "0", "0", "2"},
      {"60", "651.653809", "844543.312", "-4083.85547", "0", "0", "0", "1"},
      {"70", "643.013611", "833345.625", "-15281.5518", "1", "0", "0", "0.5"},
  };
  const PrintedRow changed[] = {
      {"58", "652.574585", "845736.688", "-2890.5293", "0", "0", "0", "2"},
      {"70", "643.013611", "833345.625", "-15281.5518", "1", "0", "0", "1"},
      {"80", "627.633545", "813413.062", "-35214.1172", "1", "0", "1", "0.5"},
  };
  test::TempDir dir;
  expect_rows(series_rows(dir, "changed.csv", changed), changed);
  expect_rows(series_rows(dir, "given.csv", given), given);

  const struct {
    std::string_view name;
    double value;
  } totals[] = {
      {"hours", 3.5},
      {"rows", 3},
      // 654.804931640625 x 2 + 651.65380859375 x 1 + 643.0136108398438 x 0.5
      {"mwh", 2282.770477294922},
      // 848627.1875 / 24 x 2 + 844543.3125 / 24 x 1 + 833345.625 / 24 x 0.5
      {"value_usd", 123269.60416666667},
      // 0 / 24 x 2 - 4083.85546875 / 24 x 1 - 15281.5517578125 / 24 x 0.5
      {"gain_loss_usd", -488.52630615234375},
      {"hours_bp_1", 0.5},
      {"hours_bp_2", 0},
      {"hours_trip", 0},
      {"hours_rise_limit", 0},
      {"hours_outlet_limit", 0},
      {"hours_beyond_fit", 0},
      {"rows_not_converged", 0},
      {"rows_failed", 0},
      {"changed_hours", 3.5},
      {"changed_rows", 3},
      // 652.5745849609375 x 2 + 643.0136108398438 x 1 + 627.633544921875 x 0.5
      {"changed_mwh", 2261.9795532226562},
      // 845736.6875 / 24 x 2 + 833345.625 / 24 x 1 + 813413.0625 / 24 x 0.5
      {"changed_value_usd", 122146.89713541667},
      // -2890.529296875 / 24 x 2 - 15281.5517578125 / 24 x 1 - 35214.1171875 / 24 x 0.5
      {"changed_gain_loss_usd", -1611.2362060546875},
      {"changed_hours_bp_1", 1.5},  // 70 F for an hour, 80 F for half an hour
      {"changed_hours_bp_2", 0},
      {"changed_hours_trip", 0},
      {"changed_hours_rise_limit", 0},
      {"changed_hours_outlet_limit", 0.5},  // 80 F
      {"changed_hours_beyond_fit", 0},
      {"changed_rows_not_converged", 0},
      {"changed_rows_failed", 0},
      {"delta_hours", 0},
      {"delta_rows", 0},
      // Row by row, what the changed row adds less what the given one adds.
      {"delta_mwh", -20.790924072265625},
      {"delta_value_usd", -1122.70703125},
      {"delta_gain_loss_usd", -1122.7098999023438},
      {"delta_hours_bp_1", 1},
      {"delta_hours_bp_2", 0},
      {"delta_hours_trip", 0},
      {"delta_hours_rise_limit", 0},
      {"delta_hours_outlet_limit", 0.5},
      {"delta_hours_beyond_fit", 0},
      {"delta_rows_not_converged", 0},
      {"delta_rows_failed", 0},
      {"rows_failed_given_only", 0},
      {"rows_failed_changed_only", 0},
  };
  std::string series = dir.file("day.csv");
  std::ofstream(series) << "case,intake_temp_f,hours\nmorning,48,2\nnoon,60,1\nafternoon,70,0.5\n";
  test::CsvTable printed = test::run_csv({"--series", series, "--change", "intake_temp_f=10", "--totals"});
  ASSERT_EQ(printed.rows.size(), 1u);
  ASSERT_EQ(printed.header.size(), std::size(totals));
  for (std::size_t i = 0; i < std::size(totals); ++i) {
    SCOPED_TRACE(totals[i].name);
    EXPECT_EQ(printed.header[i], totals[i].name);
    EXPECT_EQ(hex(printed.real(0, totals[i].name)), hex(totals[i].value));
  }
}

}  // namespace
}  // namespace corvale
