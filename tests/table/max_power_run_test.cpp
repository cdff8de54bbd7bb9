// --max-power and --limits as a user runs them: every row is the row of a
// plain run at the power found, the next step up breaks the limit the row
// names, and the totals follow from the rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "model/single.h"
#include "table/study/power_search.h"
#include "tests/table/chart_reading.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

const char* const figure_names[] = {"gross_mwe",     "gross_heat_rate", "steam_flow",        "backpressure",
                                    "cond_dt_f",     "cond_out_f",      "ocean_dt_f",        "discharge_gpm",
                                    "value_per_day", "gain_loss_per_day", "bp_alarm",        "dt_alarm",
                                    "temp_alarm",    "model_gross_mwe", "model_heat_rate"};

// The next step above a power found, as a command-line value.
std::string next_step_above(float power) {
  int k = 250;
  while (power_candidate(k) <= power) ++k;
  return std::to_string(k / 1000) + "." + std::to_string(1000 + k % 1000).substr(1);
}

std::string shortest(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// A printed figure as the single it stands for, widened.
double single(const test::CsvTable& table, std::size_t row, std::string_view name) {
  return static_cast<double>(table.number(row, name));
}

struct LimitCase {
  std::vector<std::string_view> inputs;
  std::string_view limits;  // empty: the default
  std::string_view binding;
  std::string_view max_power_level;
  std::string_view status;
};

// The binding limit as the model says, each a different choice of limits.
const LimitCase limit_cases[] = {
    {{"intake_temp_f=70", "circ_gpm=200000"}, "", "rise", "0.637000024", ""},
    {{"intake_temp_f=70", "circ_gpm=200000"}, "bp-recommended,rise,outlet", "bp-recommended", "0.629999995", ""},
    {{"intake_temp_f=80", "circ_gpm=200000"}, "", "outlet", "0.42899999", ""},
    {{"intake_temp_f=80", "circ_gpm=200000"}, "bp-alarm,rise", "rise", "0.625", ""},
    {{"intake_temp_f=90", "circ_gpm=200000"}, "bp-alarm", "bp-alarm", "0.523999989", ""},
    {{"intake_temp_f=90", "circ_gpm=200000"}, "bp-trip", "not converged", "0.869000018", "beyond fit"},
    {{"intake_temp_f=90", "circ_gpm=200000"}, "outlet,bp-recommended", "bp-recommended+outlet", "0.25",
     "limits not met"},
    {{"intake_temp_f=58"}, "", "", "1", ""},
    {{"intake_temp_f=84", "power_level=0.9"}, "", "outlet", "0.583999991", ""},
    // No backpressure limit chosen: a trip still breaks the limits.
    {{"intake_temp_f=98", "circ_gpm=154934", "cleanliness=0.45"}, "rise", "bp-trip", "0.324000001", ""},
    {{"intake_temp_f=35", "circ_gpm=120733", "cleanliness=0.401"}, "outlet", "bp-trip", "0.48300001", ""},
    {{"intake_temp_f=90", "circ_gpm=200000"}, "rise", "rise", "0.603999972", ""},
    {{"intake_temp_f=58"}, "outlet", "", "1", ""},
};

TEST(MaxPowerRun, EachLimitChoiceBindsAsTheModelSays) {
  for (const LimitCase& c : limit_cases) {
    std::vector<std::string_view> args = c.inputs;
    args.push_back("--max-power");
    if (!c.limits.empty()) {
      args.push_back("--limits");
      args.push_back(c.limits);
    }
    SCOPED_TRACE(std::string(c.inputs[0]) + " " + std::string(c.limits));
    const test::CsvTable found = test::run_csv(args);
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.field(0, "binding_limit"), c.binding);
    EXPECT_EQ(found.field(0, "max_power_level"), c.max_power_level);
    EXPECT_EQ(found.field(0, "status"), c.status);

    // The row is the plain run's at the power found.
    // The inputs without the point's own power.
    std::vector<std::string_view> plain;
    for (std::string_view input : c.inputs)
      if (!input.starts_with("power_level=")) plain.push_back(input);
    const std::vector<std::string_view> unpowered = plain;
    const std::string at_power = "power_level=" + found.field(0, "max_power_level");
    plain.push_back(at_power);
    const test::CsvTable row = test::run_csv(plain);
    for (const char* name : figure_names) EXPECT_EQ(found.field(0, name), row.field(0, name)) << name;

    // The output lost: what the point makes at its own power (nothing in a
    // trip) less what the row makes (nothing in a shutdown), never below 0;
    // unknown where the pass at its own power does not settle.
    const test::CsvTable own = test::run_csv(c.inputs);
    const bool is_shutdown = c.status == "limits not met";
    const std::string& own_status = own.field(0, "status");
    const float own_mwe = own.number(0, "gross_mwe");
    const float row_mwe = is_shutdown ? 0 : row.number(0, "gross_mwe");
    const std::string lost = own_status.find("not converged") != std::string::npos ? ""
                             : row_mwe >= own_mwe                                ? "0"
                                 : shortest(stored(Extended(own_mwe) - Extended(row_mwe)).value());
    EXPECT_EQ(found.field(0, "lost_mwe"), lost);

    // The step above breaks what the row names.
    if (c.binding.empty() || is_shutdown) continue;
    std::vector<std::string_view> above = unpowered;
    const std::string step_above = "power_level=" + next_step_above(found.number(0, "max_power_level"));
    above.push_back(step_above);
    const test::CsvTable next = test::run_csv(above);
    std::string broken;
    auto add = [&broken](std::string_view name) { broken += (broken.empty() ? "" : "+") + std::string(name); };
    const std::string_view bp = c.limits.empty()                      ? "bp-alarm"
                                : c.limits.starts_with("bp-")           ? c.limits.substr(0, c.limits.find(','))
                                                                        : "bp-trip";
    const int highest_level = bp == "bp-recommended" ? 0 : bp == "bp-alarm" ? 1 : 2;
    if (next.field(0, "status").find("not converged") != std::string::npos) {
      broken = "not converged";
    } else {
      if (next.number(0, "bp_alarm") > static_cast<float>(highest_level)) add(bp);
      if (c.limits.empty() || c.limits.find("rise") != std::string_view::npos)
        if (next.field(0, "dt_alarm") == "1") add("rise");
      if (c.limits.empty() || c.limits.find("outlet") != std::string_view::npos)
        if (next.field(0, "temp_alarm") == "1") add("outlet");
    }
    EXPECT_EQ(broken, c.binding);
  }
}

TEST(MaxPowerRun, BadLimitsAreUsageErrors) {
  const std::vector<std::vector<std::string_view>> cases = {
      {"--limits", "outlet"},
      {"--max-power", "--limits", "bp-alarm,wind"},
      {"--max-power", "--limits", "bp-alarm,rise,rise"},
      {"--max-power", "--limits", "bp-alarm,bp-trip"},
      {"--max-power", "--limits", "rise,,outlet"},
      {"--max-power", "--limits", ""},
      {"--max-power", "--max-power"},
  };
  for (const std::vector<std::string_view>& args : cases) {
    const test::RunResult r = test::run_table_command(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(r.err.empty());
  }
  // An empty name is named for where it stands.
  const struct {
    std::string_view list, err;
  } messages[] = {
      {"", "corvale-table: --limits : name at least one limit (the limits are bp-recommended, bp-alarm or bp-trip, "
           "and rise and outlet)\n"},
      {" ", "corvale-table: --limits  : name at least one limit (the limits are bp-recommended, bp-alarm or bp-trip, "
            "and rise and outlet)\n"},
      {",outlet", "corvale-table: --limits ,outlet: no limit is named before the first comma\n"},
      {"rise,", "corvale-table: --limits rise,: no limit is named after the last comma\n"},
      {"rise, ,outlet", "corvale-table: --limits rise, ,outlet: no limit is named between two commas\n"},
      {"bp-alarm, bp-trip", "corvale-table: --limits bp-alarm, bp-trip: name at most one backpressure limit, not both "
                            "bp-alarm and bp-trip\n"},
      {"rise, rise", "corvale-table: --limits rise, rise: 'rise' is named twice\n"},
  };
  for (const auto& m : messages) EXPECT_EQ(test::run_table_command({"--max-power", "--limits", m.list}).err, m.err);
  EXPECT_EQ(test::run_table_command({"--limits", "bp-alarm"}).err, "corvale-table: --limits needs --max-power\n");
}

// A day of three kinds of hours: within the limits at full power (2 h),
// derated by the outlet limit (1.5 h), and a shutdown (3 h: the outlet
// limit is broken even at 0.250). Worked out from the rows as printed.
TEST(MaxPowerRun, TotalsFollowFromTheRows) {
  test::TempDir dir;
  const std::string path = dir.file("day.csv");
  std::ofstream(path) << "intake_temp_f,hours\n58,2\n84,1.5\n95,3\n";
  const test::CsvTable rows = test::run_csv({"--series", path.c_str(), "--max-power"});
  const test::CsvTable totals = test::run_csv({"--series", path.c_str(), "--max-power", "--totals"});
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(rows.field(0, "binding_limit"), "");
  EXPECT_EQ(rows.field(1, "binding_limit"), "outlet");
  EXPECT_EQ(rows.field(2, "status"), "limits not met");
  const double hours[] = {2, 1.5, 3};
  double mwh = 0, value = 0, gain_loss = 0, lost = 0, value_lost = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    mwh += single(rows, i, "gross_mwe") * hours[i];
    value += single(rows, i, "value_per_day") / 24 * hours[i];
    gain_loss += single(rows, i, "gain_loss_per_day") / 24 * hours[i];
  }
  for (std::size_t i = 0; i < 3; ++i) {
    lost += single(rows, i, "lost_mwe") * hours[i];
    value_lost += single(rows, i, "lost_mwe") * 54 * hours[i];
  }
  // The shutdown's gain or loss: no output against the design baseline.
  const test::CsvTable design = test::run_csv({});
  const float shutdown = stored((Extended(54) * (0 - Extended(design.number(0, "gross_mwe")))) * 24).value();
  gain_loss += static_cast<double>(shutdown) / 24 * hours[2];
  EXPECT_DOUBLE_EQ(totals.real(0, "hours"), 6.5);
  EXPECT_DOUBLE_EQ(totals.real(0, "mwh"), mwh);
  EXPECT_DOUBLE_EQ(totals.real(0, "value_usd"), value);
  EXPECT_DOUBLE_EQ(totals.real(0, "gain_loss_usd"), gain_loss);
  EXPECT_DOUBLE_EQ(totals.real(0, "hours_derated"), 1.5);
  EXPECT_DOUBLE_EQ(totals.real(0, "hours_limits_not_met"), 3);
  EXPECT_DOUBLE_EQ(totals.real(0, "mwh_lost_to_limits"), lost);
  EXPECT_DOUBLE_EQ(totals.real(0, "value_lost_usd"), value_lost);
  EXPECT_DOUBLE_EQ(totals.real(0, "hours_bound_outlet"), 4.5);
  EXPECT_DOUBLE_EQ(totals.real(0, "hours_bound_bp"), 0);
  EXPECT_DOUBLE_EQ(totals.real(0, "hours_bound_rise"), 0);
  // A shutdown hour is at no backpressure level and over no limit.
  EXPECT_DOUBLE_EQ(totals.real(0, "hours_outlet_limit"), 0);
  EXPECT_DOUBLE_EQ(totals.real(0, "hours_bp_1"), rows.field(1, "bp_alarm") == "1" ? 1.5 : 0);
}

// What the limits cost, honestly: a point that trips at its own power
// would make nothing there and gives nothing up (once -243.86 MWe "lost");
// a shutdown loses what its own power makes, nothing when that trips; and
// where the pass at the point's own power does not converge the loss is
// unknown (once its last step's output), its hours counted apart.
TEST(MaxPowerRun, TheLossIsNeverBelowZeroAndUnknownWhereTheOwnPowerIsUnsettled) {
  test::TempDir dir;
  const std::string path = dir.file("kinds.csv");
  std::ofstream(path) << "case,intake_temp_f,circ_gpm,cleanliness,recirc_frac,hours\n"
                         "trips,70.7,158038,0.693,0.11835,1\n"
                         "unsettled,55,130408,0.946,0.00001,2\n"
                         "shut_trips,87.7,164907,0.968,0.00001,3\n"
                         "shut,96.7,370265,0.97,0.00001,4\n"
                         "shut_unsettled,99.5,344312,0.688,0.00001,5\n"
                         "derated,84,311000,0.95,0.00001,6\n";
  const struct {
    std::string_view own_status, status, lost_mwe;
  } expected[] = {
      {"tripped; beyond fit", "", "0"},
      {"not converged; beyond fit", "", ""},
      {"tripped; beyond fit", "limits not met", "0"},
      {"beyond fit", "limits not met", "631.667053"},
      {"not converged; beyond fit", "limits not met", ""},
      {"", "", "262.479248"},
  };
  const test::CsvTable rows = test::run_csv({"--series", path.c_str(), "--max-power"});
  ASSERT_EQ(rows.rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    SCOPED_TRACE(rows.field(i, "case"));
    // The pass at the point's own power, as a plain run gives it.
    std::vector<std::string> settings;
    for (std::string_view input : {"intake_temp_f", "circ_gpm", "cleanliness", "recirc_frac"})
      settings.push_back(std::string(input) + "=" + rows.field(i, input));
    const test::CsvTable own = test::run_csv(std::vector<std::string_view>(settings.begin(), settings.end()));
    EXPECT_EQ(own.field(0, "status"), expected[i].own_status);
    EXPECT_EQ(rows.field(i, "status"), expected[i].status);
    EXPECT_EQ(rows.field(i, "lost_mwe"), expected[i].lost_mwe);
  }
  const test::CsvTable totals = test::run_csv({"--series", path.c_str(), "--max-power", "--totals"});
  EXPECT_EQ(totals.real(0, "hours_derated"), 9);         // trips, unsettled, derated
  EXPECT_EQ(totals.real(0, "hours_limits_not_met"), 12);  // the three shutdowns
  EXPECT_EQ(totals.real(0, "hours_loss_unknown"), 7);    // unsettled, shut_unsettled
  // 631.6670532226562 x 4 + 262.479248046875 x 6
  EXPECT_EQ(totals.real(0, "mwh_lost_to_limits"), 4101.543701171875);
  // 631.6670532226562 x 54 x 4 + 262.479248046875 x 54 x 6
  EXPECT_EQ(totals.real(0, "value_lost_usd"), 221483.35986328125);
}

// The difference of the losses is over the hours whose loss both cases
// know: 30,000 gpm more settles the first hour's own power, yet its loss
// there is no change from a loss unknown.
TEST(MaxPowerRun, ChangedLossesDifferOnlyWhereBothAreKnown) {
  test::TempDir dir;
  const std::string path = dir.file("flows.csv");
  std::ofstream(path) << "intake_temp_f,circ_gpm,cleanliness,hours\n55,130408,0.946,2\n84,311000,0.95,3\n";
  const std::vector<std::string_view> args = {"--series", path.c_str(), "--max-power", "--change", "circ_gpm=30000"};
  const test::CsvTable rows = test::run_csv(args);
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_EQ(rows.field(0, "lost_mwe"), "");
  EXPECT_EQ(rows.field(0, "changed_lost_mwe"), "304.271942");
  EXPECT_EQ(rows.field(1, "lost_mwe"), "262.479248");
  EXPECT_EQ(rows.field(1, "changed_lost_mwe"), "217.579315");
  std::vector<std::string_view> with_totals = args;
  with_totals.push_back("--totals");
  const test::CsvTable totals = test::run_csv(with_totals);
  EXPECT_EQ(totals.real(0, "hours_loss_unknown"), 2);
  EXPECT_EQ(totals.real(0, "changed_hours_loss_unknown"), 0);
  EXPECT_EQ(totals.real(0, "delta_hours_loss_unknown"), -2);
  // 217.579315185546875 x 3 - 262.479248046875 x 3: the second hour only.
  EXPECT_EQ(totals.real(0, "delta_mwh_lost_to_limits"), -134.69979858398438);
  EXPECT_EQ(totals.real(0, "delta_value_lost_usd"), -7273.789123535156);
}

// A shutdown makes nothing: the row's differences are the totals', not
// those of the figures at 0.250 it shows. Given shut down at 84 F and 6 F
// cooler derated to 0.334 (once a difference of 57.61 MWe against totals
// of 188.62 MWh), and the reverse.
TEST(MaxPowerRun, AShutdownsDifferencesAreThoseOfTheTotals) {
  const struct {
    std::string_view intake, change;
    std::string_view status, changed_status, delta_gross_mwe, delta_value_per_day;
  } cases[] = {
      {"intake_temp_f\n84\n", "intake_temp_f=-6", "limits not met", "", "188.616364", "244446.812"},
      {"intake_temp_f\n78\n", "intake_temp_f=6", "", "limits not met", "-188.616364", "-244446.812"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    test::TempDir dir;
    const std::string path = dir.file("hour.csv");
    std::ofstream(path) << c.intake;
    const std::vector<std::string_view> args = {"--series", path.c_str(), "circ_gpm=150000", "--max-power",
                                                "--change", c.change};
    const test::CsvTable rows = test::run_csv(args);
    std::vector<std::string_view> with_totals = args;
    with_totals.push_back("--totals");
    const test::CsvTable totals = test::run_csv(with_totals);
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.field(0, "status"), c.status);
    EXPECT_EQ(rows.field(0, "changed_status"), c.changed_status);
    EXPECT_EQ(rows.field(0, "delta_gross_mwe"), c.delta_gross_mwe);
    EXPECT_EQ(rows.field(0, "delta_value_per_day"), c.delta_value_per_day);
    // One hour: the totals' differences are the row's, to the bit.
    EXPECT_EQ(totals.real(0, "delta_mwh"), single(rows, 0, "delta_gross_mwe"));
    EXPECT_EQ(totals.real(0, "delta_value_usd"), single(rows, 0, "delta_value_per_day") / 24);
  }
}

// Hours of the same conditions at two prices: each row is the plain run at
// the power found and its own price, the search answers the same at both,
// and what the limits cost, a shutdown's loss included, is valued at each
// row's price.
TEST(MaxPowerRun, EachRowIsValuedAtItsOwnPrice) {
  test::TempDir dir;
  const std::string path = dir.file("priced.csv");
  std::ofstream(path) << "intake_temp_f,price_per_mwh,hours\n84,30,1\n84,90,1\n95,30,3\n95,90,3\n";
  const test::CsvTable rows = test::run_csv({"--series", path.c_str(), "--max-power"});
  const test::CsvTable totals = test::run_csv({"--series", path.c_str(), "--max-power", "--totals"});
  ASSERT_EQ(rows.rows.size(), 4u);
  const double prices[] = {30, 90, 30, 90}, hours[] = {1, 1, 3, 3};
  const float design_mwe = test::run_csv({}).number(0, "gross_mwe");
  double value = 0, gain_loss = 0, value_lost = 0;
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_EQ(rows.field(i, "lost_mwe"), rows.field(i % 2 == 0 ? i + 1 : i - 1, "lost_mwe")) << "the price moves no power";
    value_lost += single(rows, i, "lost_mwe") * prices[i] * hours[i];
    if (rows.field(i, "status") == "limits not met") {
      const float shutdown = stored((Extended(prices[i]) * (0 - Extended(design_mwe))) * 24).value();
      gain_loss += static_cast<double>(shutdown) / 24 * hours[i];
      continue;
    }
    const std::string intake = "intake_temp_f=" + rows.field(i, "intake_temp_f");
    const std::string power = "power_level=" + shortest(rows.number(i, "max_power_level"));
    const std::string price = "price_per_mwh=" + rows.field(i, "price_per_mwh");
    const test::CsvTable plain = test::run_csv({intake, power, price});
    for (const char* name : figure_names) EXPECT_EQ(rows.field(i, name), plain.field(0, name)) << name;
    value += single(rows, i, "value_per_day") / 24 * hours[i];
    gain_loss += single(rows, i, "gain_loss_per_day") / 24 * hours[i];
  }
  EXPECT_EQ(rows.field(2, "status"), "limits not met");
  EXPECT_DOUBLE_EQ(totals.real(0, "value_usd"), value);
  EXPECT_DOUBLE_EQ(totals.real(0, "gain_loss_usd"), gain_loss);
  EXPECT_DOUBLE_EQ(totals.real(0, "value_lost_usd"), value_lost);
}

// With a change the changed case finds its own highest power, and the
// differences are changed less given.
TEST(MaxPowerRun, TheChangedCaseFindsItsOwnPower) {
  test::TempDir dir;
  const std::string path = dir.file("warm.csv");
  std::ofstream(path) << "intake_temp_f\n40\n70\n78\n";
  const std::vector<std::string_view> args = {"--series", path.c_str(), "--max-power", "--change", "intake_temp_f=20"};
  const test::CsvTable rows = test::run_csv(args);
  std::vector<std::string_view> with_totals = args;
  with_totals.push_back("--totals");
  const test::CsvTable totals = test::run_csv(with_totals);
  double changed_lost = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string warmer = "intake_temp_f=" + rows.field(i, "changed_intake_temp_f");
    const test::CsvTable alone = test::run_csv({warmer, "--max-power"});
    EXPECT_EQ(rows.field(i, "changed_max_power_level"), alone.field(0, "max_power_level"));
    EXPECT_EQ(rows.field(i, "changed_binding_limit"), alone.field(0, "binding_limit"));
    EXPECT_EQ(rows.field(i, "changed_lost_mwe"), alone.field(0, "lost_mwe"));
    EXPECT_EQ(rows.field(i, "changed_gross_mwe"), alone.field(0, "gross_mwe"));
    changed_lost += single(rows, i, "changed_lost_mwe");
  }
  EXPECT_EQ(rows.field(0, "changed_binding_limit"), "");
  EXPECT_EQ(rows.field(2, "changed_status"), "limits not met");
  EXPECT_DOUBLE_EQ(totals.real(0, "changed_mwh_lost_to_limits"), changed_lost);
  EXPECT_DOUBLE_EQ(totals.real(0, "delta_mwh_lost_to_limits"),
                   totals.real(0, "changed_mwh_lost_to_limits") - totals.real(0, "mwh_lost_to_limits"));
  EXPECT_DOUBLE_EQ(totals.real(0, "delta_hours_limits_not_met"), 1);
}

// Every input set by the row and changed too: the changed case is the
// search at the changed inputs, as a run of them alone finds it.
TEST(MaxPowerRun, EveryInputChangedFindsThePowerOfTheChangedInputs) {
  const std::string_view inputs[] = {"power_level",  "circ_gpm",      "intake_temp_f",    "cleanliness",
                                     "recirc_frac",  "hotwell_dev_f", "vacuum_loss_inhg", "price_per_mwh"};
  test::TempDir dir;
  const std::string path = dir.file("all.csv");
  std::ofstream(path) << "power_level,circ_gpm,intake_temp_f,cleanliness,recirc_frac,hotwell_dev_f,vacuum_loss_inhg,"
                         "price_per_mwh\n1,300000,78,0.9,0.05,1.5,0.1,60\n0.9,280000,84,0.8,0.02,1,0,40\n";
  const test::CsvTable rows = test::run_csv({"--series", path.c_str(), "--max-power", "--change", "power_level=-0.01",
                                             "--change", "circ_gpm=-5000", "--change", "intake_temp_f=1", "--change",
                                             "cleanliness=-0.05", "--change", "recirc_frac=0.01", "--change",
                                             "hotwell_dev_f=0.5", "--change", "vacuum_loss_inhg=0.05", "--change",
                                             "price_per_mwh=5"});
  ASSERT_EQ(rows.rows.size(), 2u);
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<std::string> settings;
    for (std::string_view input : inputs) {
      std::string name = "changed_";
      name += input;
      settings.push_back(std::string(input) + "=" + rows.field(i, name));
    }
    std::vector<std::string_view> args(settings.begin(), settings.end());
    args.push_back("--max-power");
    const test::CsvTable alone = test::run_csv(args);
    EXPECT_EQ(rows.field(i, "changed_max_power_level"), alone.field(0, "max_power_level"));
    EXPECT_EQ(rows.field(i, "changed_binding_limit"), alone.field(0, "binding_limit"));
    EXPECT_EQ(rows.field(i, "changed_gross_mwe"), alone.field(0, "gross_mwe"));
  }
}

}  // namespace
}  // namespace corvale
