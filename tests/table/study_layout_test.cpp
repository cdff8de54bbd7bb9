// The table's columns and the totals' names as the study's solvers declare
// them: the table's own first, then each solver's, in the chain's order,
// whatever solvers a request brings together; and a row with no solution,
// of every kind, counted in the totals as unsolved and nothing else.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/table/chart_reading.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

// Runs the table command on small inputs and compares the first line of its CSV output with a
// header joined from lists of names, so a column moved, renamed or dropped shows as a difference
// between two strings. The lists here serve the header test; those for the totals are built inside
// their own. The last test looks at values instead: it totals a series of one solved and three
// unsolved rows, totals the solved row by itself, and compares the two runs field by field.
const std::string figures =
    "gross_mwe,gross_heat_rate,steam_flow,backpressure,cond_dt_f,cond_out_f,ocean_dt_f,discharge_gpm,value_per_day,"
    "gain_loss_per_day,bp_alarm,dt_alarm,temp_alarm";
// Kept apart from the figures above because the marginal column of a swept input comes between the
// two: a sweep of intake_temp_f gives temp_alarm, marginal_per_intake_temp_f, model_gross_mwe.
const std::string model_figures = "model_gross_mwe,model_heat_rate";
const std::string max_power = "max_power_level,binding_limit,lost_mwe";

// Text with no line end comes back whole, since substr takes npos as up to the end; empty output
// gives "".
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// An input given a single value has no column at the front and no marginal, as in the second case.
// In the third, --solve comes before --max-power among the arguments, yet max_power_level stands
// before backpressure_residual: the order of the options does not set that of the columns. In the
// fourth, the series' backpressure is the fit's target and appears among the figures, not among
// the inputs at the front.
TEST(StudyLayout, CsvHeaderIsTheTablesColumnsThenEachSolversInTheChainsOrder) {
  test::TempDir dir;
  const std::string series = dir.file("s.csv");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the command opens it.
  std::ofstream(series) << "time,intake_temp_f,backpressure,hours\n2026-01-01T00:00,58,2.2,2\n";
  // The arguments are views, one of them into `series`, so that string has to outlive the loop
  // below.
  const struct {
    std::vector<std::string_view> args;
    std::string header;
  } cases[] = {
      {{"intake_temp_f=50:60:10"},
       "intake_temp_f," + figures + ",marginal_per_intake_temp_f," + model_figures + ",status"},
      {{"intake_temp_f=50", "--max-power"}, figures + "," + model_figures + "," + max_power + ",status"},
      {{"circ_gpm=250000:300000:50000", "--solve", "intake_temp_f:backpressure=3", "--uncertainty", "backpressure=0.1",
        "--max-power", "--change", "cleanliness=-0.1"},
       "circ_gpm,intake_temp_f," + figures + ",marginal_per_circ_gpm," + model_figures + "," + max_power +
           ",backpressure_residual,intake_temp_f_low,intake_temp_f_high,changed_cleanliness,changed_gross_mwe,"
           "delta_gross_mwe,delta_value_per_day,changed_max_power_level,changed_binding_limit,changed_lost_mwe,"
           "status,changed_status"},
      {{"--series", series, "--solve", "cleanliness:backpressure", "--change-to", "intake_temp_f=60"},
       "time,intake_temp_f,hours,cleanliness," + figures + "," + model_figures +
           ",backpressure_residual,changed_intake_temp_f,changed_gross_mwe,delta_gross_mwe,delta_value_per_day,"
           "status,changed_status"},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> args = c.args;
    args.push_back("--csv");
    const test::RunResult r = test::run_table_command(args);
    SCOPED_TRACE(r.err);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(first_line(r.out), c.header);
  }
}

TEST(StudyLayout, TotalsAreEveryStudysThenEachSolversInTheChainsOrder) {
  test::TempDir dir;
  const std::string plain = dir.file("plain.csv"), readings = dir.file("readings.csv");
  std::ofstream(plain) << "intake_temp_f,hours\n58,2\n";
  std::ofstream(readings) << "intake_temp_f,backpressure,hours\n58,2.2,2\n";
  const std::string every =
      "hours,rows,mwh,value_usd,gain_loss_usd,hours_bp_1,hours_bp_2,hours_trip,hours_rise_limit,hours_outlet_limit,"
      "hours_beyond_fit,rows_not_converged,rows_failed";
  const std::string costs =
      "hours_derated,hours_limits_not_met,mwh_lost_to_limits,value_lost_usd,hours_loss_unknown,hours_bound_bp,"
      "hours_bound_rise,hours_bound_outlet";
  const std::string unsolved = "rows_unsolved,hours_unsolved";
  // The costs come before the unsolved, although the last case below gives --solve ahead of
  // --max-power.
  const std::string both = every + "," + costs + "," + unsolved;
  // Puts the prefix at the start and again after each comma: "hours,rows" with "delta_" becomes
  // "delta_hours,delta_rows".
  const auto prefixed = [](const std::string& prefix, const std::string& names) {
    std::string out = prefix;
    for (char ch : names) out += ch == ',' ? "," + prefix : std::string(1, ch);
    return out;
  };
  const struct {
    const std::string& series;
    std::vector<std::string_view> args;
    std::string names;
  } cases[] = {
      {plain, {}, every},
      {plain, {"--max-power"}, every + "," + costs},
      {readings, {"--solve", "cleanliness:backpressure"}, every + "," + unsolved},
      {readings,
       {"--solve", "cleanliness:backpressure", "--max-power", "--change", "intake_temp_f=2"},
       both + "," + prefixed("changed_", both) + "," + prefixed("delta_", both) +
           ",rows_failed_given_only,rows_failed_changed_only"},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> args = {"--series", c.series, "--totals", "--csv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test::RunResult r = test::run_table_command(args);
    SCOPED_TRACE(r.err);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(first_line(r.out), c.names);
  }
}

// Each kind of row no fitted values solve (its target above or below what
// the range gives, or no pass converging) adds its hours and its count to
// the unsolved, in its changed case too, and nothing else: no output, no
// failure, no cost of the limits, no difference.
TEST(StudyLayout, EveryKindOfUnsolvedRowCountsAsUnsolvedAlone) {
  test::TempDir dir;
  const std::string series = dir.file("readings.csv");
  // The hours differ so that their sum tells which rows were counted: the unsolved give 3 + 5 + 7
  // = 15, and leaving one out would give 12, 10 or 8.
  std::ofstream(series) << "intake_temp_f,recirc_frac,circ_gpm,backpressure,hours\n"
                           "58,0.00001,311000,2.2,2\n"  // solved
                           "58,0.00001,311000,6,3\n"    // above range
                           "58,0.00001,311000,0.5,5\n"  // below range
                           "48,0.7,120000,2,7\n";       // not converged
  // Same header and same first row as the series above, so both runs report the same totals.
  const std::string solved_series = dir.file("solved.csv");
  std::ofstream(solved_series) << "intake_temp_f,recirc_frac,circ_gpm,backpressure,hours\n58,0.00001,311000,2.2,2\n";
  const std::vector<std::string_view> fit = {"--series", series, "--solve", "cleanliness:backpressure"};
  // Checks first, row by row, that the inputs really produce the three kinds of failure; otherwise
  // the totals below could pass without covering one of them. Rows count from 0, the solved one.
  const test::CsvTable rows = test::run_csv(fit);
  ASSERT_EQ(rows.rows.size(), 4u);
  EXPECT_EQ(rows.field(1, "status"), "no solution: target above range");
  EXPECT_EQ(rows.field(2, "status"), "no solution: target below range");
  EXPECT_EQ(rows.field(3, "status"), "no solution: not converged");
  const struct {
    std::string_view name;
    std::vector<std::string_view> more;
  } cases[] = {
      {"fitted", {}},
      {"at the highest power", {"--max-power"}},
      {"with a change", {"--change", "intake_temp_f=2"}},
      {"at the highest power with a change", {"--max-power", "--change", "intake_temp_f=2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string_view> args = fit;
    args.push_back("--totals");
    args.insert(args.end(), c.more.begin(), c.more.end());
    const test::CsvTable totals = test::run_csv(args);
    std::vector<std::string_view> solved_args = args;
    // Index 1 is the file name after --series, so `fit` must keep those two words first.
    solved_args[1] = solved_series;
    const test::CsvTable solved = test::run_csv(solved_args);
    // Counts words instead of looking for --change: --max-power alone is one word, a change at
    // least two. A new case of two or more words without a change would need another test here.
    const bool has_change = c.more.size() > 1;
    for (std::string_view prefix : {std::string_view(""), std::string_view("changed_")}) {
      if (!prefix.empty() && !has_change) continue;
      const auto name = [&](std::string_view total) { return std::string(prefix) + std::string(total); };
      EXPECT_EQ(totals.field(0, name("rows_unsolved")), "3");
      EXPECT_EQ(totals.field(0, name("hours_unsolved")), "15");
      EXPECT_EQ(totals.field(0, name("hours")), "17");
      EXPECT_EQ(totals.field(0, name("rows")), "4");
    }
    // Everything else, the differences among them, as the solved row alone gives it.
    ASSERT_EQ(totals.header, solved.header);
    // The totals skipped here differ by design, as 17 hours against 2 and 4 rows against 1, and
    // were checked above. Their differences are still compared: the given and changed cases count
    // the same rows, so 17 - 17 must read the same as 2 - 2.
    for (std::size_t i = 0; i < totals.header.size(); ++i) {
      const std::string& total = totals.header[i];
      if (total == "hours" || total == "rows" || total == "changed_hours" || total == "changed_rows") continue;
      if (total.find("unsolved") != std::string::npos && !total.starts_with("delta_")) continue;
      EXPECT_EQ(totals.rows[0][i], solved.field(0, total)) << total;
    }
  }
}

}  // namespace
}  // namespace corvale
