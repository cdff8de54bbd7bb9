// A changed case solved on a plant of its own (--change-plant, --change-set):
// its highest power keeps within its own limits, each row is what that
// plant alone gives, and its totals are its rows'.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "model/figures.h"
#include "table/study/plant_preamble.h"
#include "table/study/power_search.h"
#include "table/study/table_point.h"
#include "table/study/table_request.h"
#include "tests/table/chart_reading.h"
#include "tests/table/table_runs.h"
#include "tests/test_support.h"

namespace corvale {
namespace {

using test::hex;

// An InputSetting takes its input by address. A constexpr reference can be bound only to an object
// of static storage, so &intake stays valid for the whole run.
constexpr const OperatorInput& intake = operator_input_named("intake_temp_f");

// The stream is a temporary that closes at the end of its own statement, so the text is on disk
// before a caller hands the path to a run. Callers keep the returned string in a named variable
// because their argument lists hold views into it.
std::string written(const test::TempDir& dir, std::string_view name, std::string_view text) {
  const std::string path = dir.file(name);
  std::ofstream(path) << text;
  return path;
}

// The table's two power columns are checked against scan_max_power, called here directly with a
// start state for each plant. 62 to 80 F by 1.5 gives 18 / 1.5 + 1 = 13 points.
TEST(ChangedPlant, HighestPowerAtAChangedOutletLimitIsTheScansAtThatLimit) {
  test::TempDir dir;
  const std::string plant = written(dir, "outlet_100.toml", "[limits]\noutlet_f = 100\n");
  const std::vector<std::string_view> args = {"intake_temp_f=62:80:1.5", "--max-power", "--change-plant", plant};
  const test::CsvTable table = test::run_csv(args);
  const TableRequest request = parse_table_args(args);
  // A copy of the request with its plant replaced, so that table_start_state builds the changed
  // plant's state by the same path as the given one's. The plant has to be swapped before that
  // call.
  TableRequest on_changed = request;
  on_changed.plant = *request.changed_plant;
  const PlantState start = table_start_state(request);
  const PlantState changed_start = table_start_state(on_changed);
  ASSERT_EQ(table.rows.size(), 13u);
  int derated_further = 0;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    // The point is taken from the printed row, not recomputed from the sweep, so table and scan
    // are compared at the same temperature.
    const std::vector<InputSetting> point = {{&intake, table.number(i, "intake_temp_f")}};
    SCOPED_TRACE(point[0].value);
    const float given = scan_max_power(start, point, request.limits).max_power_level;
    // Both scans take the same request.limits; the start state is all that differs, and so it
    // alone brings the changed outlet limit in.
    const float changed = scan_max_power(changed_start, point, request.limits).max_power_level;
    EXPECT_EQ(table.number(i, "max_power_level"), given);
    EXPECT_EQ(table.number(i, "changed_max_power_level"), changed);
    if (changed < given) ++derated_further;
  }
  // If 100 F never bound within the sweep, both columns would agree and the equalities above would
  // show nothing about the changed plant.
  EXPECT_GE(derated_further, 4) << "the lower limit binds where the given plant runs free";
}

// The changed case's columns against the same columns of a run on the
// changed plant alone, field by field.
TEST(ChangedPlant, ChangedCaseIsThatPlantAlone) {
  test::TempDir dir;
  const std::string better = written(dir, "better.toml", "[condenser]\nntu_k2 = 0.95\n");
  const std::vector<std::string_view> sweep = {"intake_temp_f=40:90:5", "--max-power", "--baseline", "intake_temp_f=60"};
  // Each case pairs the options that make a changed plant with those that make the same plant the
  // given one; both are appended to the same sweep.
  const struct {
    std::vector<std::string_view> changed, alone;
  } cases[] = {
      {{"--change-set", "condenser.ntu_k2=0.95"}, {"--set", "condenser.ntu_k2=0.95"}},
      {{"--change-plant", better}, {"--plant", better}},
      // A plant file is a whole plant: the given plant's --set is not its.
      {{"--set", "limits.outlet_f=98", "--change-plant", better}, {"--plant", better}},
      // --change-set over the given plant.
      {{"--set", "limits.outlet_f=98", "--change-set", "condenser.ntu_k2=0.95"},
       {"--set", "limits.outlet_f=98", "--set", "condenser.ntu_k2=0.95"}},
  };
  // Compared as printed text, so binding_limit and status are held to the same test as the
  // numbers.
  const char* const columns[] = {"gross_mwe", "max_power_level", "binding_limit", "lost_mwe", "status"};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.changed));
    std::vector<std::string_view> changed_args = sweep, alone_args = sweep;
    changed_args.insert(changed_args.end(), c.changed.begin(), c.changed.end());
    alone_args.insert(alone_args.end(), c.alone.begin(), c.alone.end());
    const test::CsvTable changed = test::run_csv(changed_args);
    const test::CsvTable alone = test::run_csv(alone_args);
    // 40 to 90 F by 5 is 50 / 5 + 1 = 11 rows. The two size checks stop the test before the loop
    // pairs rows of both tables by index.
    ASSERT_EQ(changed.rows.size(), 11u);
    ASSERT_EQ(alone.rows.size(), changed.rows.size());
    for (std::size_t i = 0; i < alone.rows.size(); ++i) {
      SCOPED_TRACE(alone.field(i, "intake_temp_f"));
      for (const char* column : columns)
        EXPECT_EQ(changed.field(i, "changed_" + std::string(column)), alone.field(i, column)) << column;
    }
  }
}

// The changed and delta totals of a series, summed here over the rows the
// table prints, in double over the singles as the totals are.
TEST(ChangedPlant, TotalsAreTheirRows) {
  test::TempDir dir;
  std::string series_text = "intake_temp_f,hours\n";
  // Temperatures run from 58 to 81 F, and each third row lasts half an hour: k = 0 writes 58,0.5
  // and k = 1 writes 59,1. The uneven hours make a total that left out the weighting differ from
  // the sum here.
  for (int k = 0; k < 24; ++k) series_text += std::to_string(58 + k) + "," + (k % 3 ? "1" : "0.5") + "\n";
  const std::string series = written(dir, "day.csv", series_text);
  const std::vector<std::string_view> args = {"--series", series, "--max-power", "--change-set", "limits.outlet_f=100"};
  std::vector<std::string_view> totals_args = args;
  totals_args.push_back("--totals");
  const test::CsvTable rows = test::run_csv(args);
  const test::CsvTable totals = test::run_csv(totals_args);
  ASSERT_EQ(rows.rows.size(), 24u);
  // Each total's given, changed and delta sums (changed less given, row by row).
  struct Sum {
    std::string name;
    double given = 0, changed = 0, delta = 0;
    // Delta takes the changed part and then gives up the given part, row by row. Subtracting the
    // two finished sums could round differently in the last bits, and the totals are compared
    // below without a tolerance.
    void add(double given_part, double changed_part) {
      given += given_part;
      changed += changed_part;
      delta += changed_part;
      delta -= given_part;
    }
  } sums[] = {{"mwh"}, {"mwh_lost_to_limits"}, {"hours_derated"}};
  double delta_value_usd = 0;
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    const double hours = rows.number(i, "hours");
    // A row with a status ends the test here, before its figures can enter the sums.
    ASSERT_EQ(rows.field(i, "changed_status"), "");
    sums[0].add(rows.number(i, "gross_mwe") * hours, rows.number(i, "changed_gross_mwe") * hours);
    sums[1].add(rows.number(i, "lost_mwe") * hours, rows.number(i, "changed_lost_mwe") * hours);
    // A row counts with its whole duration once its highest power is below 1: at 0.98 for half an
    // hour it adds 0.5, at 1 it adds 0.
    sums[2].add(rows.number(i, "max_power_level") < 1 ? hours : 0, rows.number(i, "changed_max_power_level") < 1 ? hours : 0);
    // Widened before the division, so that the quotient is not rounded to a single. A change of
    // 24,000 dollars a day over half an hour adds 24000 / 24 x 0.5 = 500.
    delta_value_usd += static_cast<double>(rows.number(i, "delta_value_per_day")) / 24 * hours;
  }
  EXPECT_GT(sums[2].changed, sums[2].given) << "the lower limit derates more hours";
  for (const Sum& sum : sums) {
    SCOPED_TRACE(sum.name);
    // These must agree exactly, so the loop above has to add the rows in the order of the series;
    // another order could change the last digits.
    EXPECT_EQ(hex(totals.real(0, sum.name)), hex(sum.given));
    EXPECT_EQ(hex(totals.real(0, "changed_" + sum.name)), hex(sum.changed));
    EXPECT_EQ(hex(totals.real(0, "delta_" + sum.name)), hex(sum.delta));
  }
  // Each row's change in value is a single: their sum, within its rounding.
  EXPECT_NEAR(totals.real(0, "delta_value_usd"), delta_value_usd, 0.01);
  // The changed case's gain is against the given case's baseline: its
  // gain less its value is the given's.
  EXPECT_NEAR(totals.real(0, "changed_gain_loss_usd") - totals.real(0, "changed_value_usd"),
              totals.real(0, "gain_loss_usd") - totals.real(0, "value_usd"), 0.01);
}

TEST(ChangedPlant, FaultsOfTheChangedPlantAreTheArguments) {
  test::TempDir dir;
  // The misspelt key stands at the start of the third line, which is the 3:1 the refusal must give
  // after the file's path.
  const std::string faulty = written(dir, "faulty.toml", "[limits]\noutlet_f = 100\noutlet_ff = 3\n");
  const struct {
    std::vector<std::string_view> args;
    std::string refusal;
  } cases[] = {
      {{"--change-plant", faulty}, faulty + ":3:1: unknown key 'limits.outlet_ff'; did you mean limits.outlet_f?"},
      {{"--change-set", "limits.outlet=100"}, "--change-set limits.outlet=100: unknown key 'limits.outlet'; did you mean limits.outlet_f?"},
      {{"--change-set", "keys.power_level_highest=0.9"},
       "--change-set keys.power_level_highest=0.9: design.power_level must be from 0.25 to 0.9"},
      {{"--change-plant"}, "--change-plant must be followed by a file name"},
      {{"--change-plant="}, "--change-plant must be followed by a file name"},
      // A value the changed case sets is held to the changed plant's key limits.
      {{"--change-set", "keys.intake_temp_f_highest=90", "--change-to", "intake_temp_f=95"},
       "intake_temp_f=95: intake_temp_f must be from 29 to 90"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Stays empty if the arguments are accepted, so a missing refusal fails the comparison below.
    // An exception of another type is not caught here and fails the test by itself.
    std::string refusal;
    try {
      parse_table_args(c.args);
    } catch (const TableUsageError& e) {
      refusal = e.what();
    }
    EXPECT_EQ(refusal, c.refusal);
  }
}

// Without a plant file the changed plant builds on the given one, so its line repeats the given
// settings before its own. With --change-plant the line starts from the file and leaves the given
// --set out.
TEST(ChangedPlant, PreambleNamesTheChangedPlant) {
  const struct {
    std::vector<std::string_view> args;
    std::string lines;
  } cases[] = {
      {{"--change-set", "limits.outlet_f=100"}, "Plant: built-in\nChanged plant: built-in, set limits.outlet_f=100\n"},
      {{"--set", "fit.tolerance_pct=0.2", "--change-set", "limits.outlet_f=100"},
       "Plant: built-in, set fit.tolerance_pct=0.2\n"
       "Changed plant: built-in, set fit.tolerance_pct=0.2, limits.outlet_f=100\n"},
      {{"--set", "fit.tolerance_pct=0.2", "--change-plant", CORVALE_SOURCE_DIR "/plants/corvale.toml", "--change-set",
        "limits.outlet_f=100"},
       "Plant: built-in, set fit.tolerance_pct=0.2\n"
       "Changed plant: " CORVALE_SOURCE_DIR "/plants/corvale.toml, set limits.outlet_f=100\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(plant_preamble(parse_table_args(c.args)), c.lines);
  }
}

}  // namespace
}  // namespace corvale
