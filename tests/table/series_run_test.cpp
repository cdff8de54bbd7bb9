// corvale-table over a series of conditions: rows as sweep points are,
// totals weighed by hours, a changed case, the fit check, and every fault
// reported before anything is printed.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "model/plant_host.h"
#include "model/plant_pass.h"
#include "model/plant_state.h"
#include "table/study/table_run.h"
#include "tests/model/design_plant.h"
#include "tests/table/table_runs.h"
#include "tests/test_support.h"

namespace corvale {
namespace {

using test::hex;

using test::CsvTable;
using test::RunResult;
using test::SeriesFile;

RunResult run(std::vector<std::string_view> args) { return test::run_table_command(std::move(args)); }

using Csv = CsvTable;

// With --csv; it must succeed. Numbers are read as doubles: hours and
// totals are doubles.
CsvTable run_csv(std::vector<std::string_view> args) { return test::run_csv(std::move(args)); }

// A total as the CSV of --totals prints it.
struct Total {
  std::string_view name;
  double value;
};

void expect_totals(const Csv& totals, std::span<const Total> expected) {
  ASSERT_EQ(totals.rows.size(), 1u);
  for (const Total& t : expected) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(hex(totals.real(0, t.name)), hex(t.value));
  }
}

// A row's figures that the totals take, as the CSV prints them.
struct PrintedRow {
  std::string_view gross_mwe, value_per_day, gain_loss_per_day, bp_alarm, dt_alarm, temp_alarm, status, hours;
};

void expect_rows(const Csv& table, std::span<const PrintedRow> expected) {
  ASSERT_EQ(table.rows.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    const PrintedRow& e = expected[i];
    EXPECT_EQ(table.field(i, "gross_mwe"), e.gross_mwe);
    EXPECT_EQ(table.field(i, "value_per_day"), e.value_per_day);
    EXPECT_EQ(table.field(i, "gain_loss_per_day"), e.gain_loss_per_day);
    EXPECT_EQ(table.field(i, "bp_alarm"), e.bp_alarm);
    EXPECT_EQ(table.field(i, "dt_alarm"), e.dt_alarm);
    EXPECT_EQ(table.field(i, "temp_alarm"), e.temp_alarm);
    EXPECT_EQ(table.field(i, "status"), e.status);
    EXPECT_EQ(table.field(i, "hours"), e.hours);
  }
}

// Five kinds of row, of unequal durations: settled at design, tripped (its
// output shown as 0), failed (its hours only), not converged (its last
// step's figures) and settled at 75 F. The totals are the printed figures
// weighed by hand, in double over the singles they print: MWh the output
// times the hours, dollars the day's figure / 24 times the hours.
TEST(SeriesRun, TotalsAreTheRowsFiguresWeighedByTheirHours) {
  SeriesFile file(
      "case,intake_temp_f,cleanliness,circ_gpm,recirc_frac,hours\n"
      "design,48,0.95,311000,0.00001,2\n"
      "trip,100,0.4,311000,0.00001,1.5\n"
      "failed,48,0.95,105000,0.00001,0.25\n"
      "cycling,48,0.95,311000,0.7,4\n"
      "warm,75,0.95,311000,0.00001,0.5\n");
  const PrintedRow rows[] = {
      {"654.804932", "848627.188", "0", "0", "0", "0", "", "2"},
      {"0", "-3249.81787", "-851877", "3", "1", "1", "tripped; beyond fit", "1.5"},
      {"", "", "", "", "", "", "Unable to compute", "0.25"},
      {"650.398743", "842916.75", "-5710.4209", "2", "0", "1", "not converged; beyond fit", "4"},
      {"635.788879", "823982.375", "-24644.8047", "1", "0", "1", "", "0.5"},
  };
  expect_rows(run_csv({"--series", file.path()}), rows);

  const Total totals[] = {
      {"hours", 8.25},  // 2 + 1.5 + 0.25 + 4 + 0.5: a failed row's hours count
      {"rows", 5},
      // 654.804931640625 x 2 + 0 x 1.5 + 650.3987426757812 x 4 + 635.7888793945312 x 0.5
      // = 1309.60986328125 + 2601.594970703125 + 317.8944396972656
      {"mwh", 4229.099273681641},
      // 848627.1875 / 24 x 2 - 3249.81787109375 / 24 x 1.5 + 842916.75 / 24 x 4 + 823982.375 / 24 x 0.5
      // = 70718.93229166667 - 203.11361694335938 + 140486.125 + 17166.299479166668
      {"value_usd", 228168.24315388998},
      // 0 - 851877 / 24 x 1.5 - 5710.4208984375 / 24 x 4 - 24644.8046875 / 24 x 0.5
      // = -53242.3125 - 951.73681640625 - 513.4334309895834
      {"gain_loss_usd", -54707.482747395836},
      {"hours_bp_1", 0.5},          // warm
      {"hours_bp_2", 4},            // cycling
      {"hours_trip", 1.5},          // trip
      {"hours_rise_limit", 1.5},    // trip
      {"hours_outlet_limit", 6},    // trip, cycling and warm
      {"hours_beyond_fit", 5.5},    // trip and cycling
      {"rows_not_converged", 1},    // cycling
      {"rows_failed", 1},           // failed
  };
  Csv printed = run_csv({"--series", file.path(), "--totals"});
  EXPECT_EQ(printed.header.size(), std::size(totals));
  expect_totals(printed, totals);
}

// The plant after one pass of the model at these inputs, from the design
// baseline its first pass captured, as the simulator would hold it.
PlantState model_pass_at(float intake_temp_f, float price_per_mwh) {
  PlantState s = plant_after_first_pass();
  CountingHost host;
  NoDisplay display;
  s.intake_temp_f = intake_temp_f;
  s.price_per_mwh = price_per_mwh;
  run_plant_pass(s, host, display);
  return s;
}

// A price column values each row at its own price: the row's value and
// gain or loss per day are the model's at that price, the value totals are
// those figures weighed by hours, and the output, its MWh with it, does
// not depend on the price.
TEST(SeriesRun, PriceColumnValuesEachRowAtItsOwnPrice) {
  // As typed, each the shortest decimal of its number.
  const struct {
    std::string intake_temp_f, price_per_mwh, hours;
  } rows[] = {{"48", "54", "2"}, {"48", "20.5", "1.5"}, {"75", "120", "0.25"}, {"60", "0.01", "4"}, {"90", "300", "0.5"}};
  std::string priced = "case,intake_temp_f,price_per_mwh,hours\n";
  std::string unpriced = "case,intake_temp_f,hours\n";
  for (const auto& row : rows) {
    priced += "x," + row.intake_temp_f + "," + row.price_per_mwh + "," + row.hours + "\n";
    unpriced += "x," + row.intake_temp_f + "," + row.hours + "\n";
  }
  SeriesFile priced_file(priced), unpriced_file(unpriced);

  Csv table = run_csv({"--series", priced_file.path()});
  Csv at_design_price = run_csv({"--series", unpriced_file.path()});
  ASSERT_EQ(table.rows.size(), std::size(rows));
  double value_usd = 0, gain_loss_usd = 0;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    const PlantState model =
        model_pass_at(std::strtof(rows[i].intake_temp_f.c_str(), nullptr), std::strtof(rows[i].price_per_mwh.c_str(), nullptr));
    const double hours = std::strtod(rows[i].hours.c_str(), nullptr);
    EXPECT_EQ(table.field(i, "price_per_mwh"), rows[i].price_per_mwh);
    EXPECT_EQ(hex(table.number(i, "value_per_day")), hex(model.value_per_day.value()));
    EXPECT_EQ(hex(table.number(i, "gain_loss_per_day")), hex(model.gain_loss_per_day.value()));
    EXPECT_EQ(table.field(i, "gross_mwe"), at_design_price.field(i, "gross_mwe"));
    value_usd += model.value_per_day.value() / 24.0 * hours;
    gain_loss_usd += model.gain_loss_per_day.value() / 24.0 * hours;
  }
  EXPECT_NE(table.field(1, "value_per_day"), at_design_price.field(1, "value_per_day"));

  Csv totals = run_csv({"--series", priced_file.path(), "--totals"});
  Csv totals_at_design_price = run_csv({"--series", unpriced_file.path(), "--totals"});
  const Total expected[] = {
      {"value_usd", value_usd},
      {"gain_loss_usd", gain_loss_usd},
      {"mwh", totals_at_design_price.real(0, "mwh")},
      {"hours", 8.25},
  };
  expect_totals(totals, expected);
  EXPECT_NE(hex(totals.real(0, "value_usd")), hex(totals_at_design_price.real(0, "value_usd")));

  // In text the price is a column of the rows, not a fixed input.
  RunResult text = run({"--series", priced_file.path()});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("vacuum_loss_inhg 0\n\ncase  intake_temp_f  price_per_mwh      hours  Gross MWE"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\nx              48.0      $   20.50       1.50     654.80"), std::string::npos) << text.out;
}

// The changed case of a row is the point at the changed inputs, held within
// the key limits (99.5 + 2 is held at 100), in a series as in a sweep; the
// difference is the changed output less the given one, exact in a single
// for outputs this close.
TEST(SeriesRun, ChangedRowsAreThePointsAtTheChangedInputs) {
  struct Row {
    const char* changed_to;  // the point the changed case is
    std::string_view gross_mwe, changed_gross_mwe, delta_gross_mwe, changed_status;
  };
  const Row rows[] = {
      {"intake_temp_f=50", "654.804932", "654.589233", "-0.215698242", ""},
      {"intake_temp_f=62.5", "651.389099", "650.176514", "-1.21258545", ""},
      {"intake_temp_f=100", "696.108215", "702.564514", "6.45629883", "beyond fit"},
  };
  SeriesFile file("intake_temp_f\n48\n60.5\n99.5\n");
  Csv series = run_csv({"--series", file.path(), "--change", "intake_temp_f=2"});
  ASSERT_EQ(series.rows.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.changed_to);
    EXPECT_EQ(series.field(i, "gross_mwe"), row.gross_mwe);
    EXPECT_EQ(series.field(i, "changed_gross_mwe"), row.changed_gross_mwe);
    EXPECT_EQ(series.field(i, "delta_gross_mwe"), row.delta_gross_mwe);
    EXPECT_EQ(series.field(i, "changed_status"), row.changed_status);
    Csv point = run_csv({row.changed_to});
    EXPECT_EQ(point.field(0, "gross_mwe"), row.changed_gross_mwe);
    EXPECT_EQ(point.field(0, "status"), row.changed_status);
  }
  // A sweep takes the change as well: its rows at 48 and 49 F are changed
  // to the points at 50 and 51 F.
  Csv sweep = run_csv({"intake_temp_f=48:49:1", "--change", "intake_temp_f=2"});
  ASSERT_EQ(sweep.rows.size(), 2u);
  EXPECT_EQ(sweep.field(0, "changed_gross_mwe"), "654.589233");
  EXPECT_EQ(sweep.field(1, "changed_gross_mwe"), "654.449463");
  EXPECT_EQ(run_csv({"intake_temp_f=51"}).field(0, "gross_mwe"), "654.449463");
}

// At full power and design otherwise the correction has turned over by
// more than the tolerance from 87.5 F (whole degrees: from 88 F);
// near 101,000 gpm the output is below 0.
TEST(SeriesRun, BeyondFitWhereTheCorrectionHasTurnedOverOrTheOutputIsNotPositive) {
  const struct {
    const char* inputs;
    bool is_beyond_fit;
  } cases[] = {
      {"intake_temp_f=29", false}, {"intake_temp_f=48", false}, {"intake_temp_f=86", false},
      {"intake_temp_f=87", false},   {"intake_temp_f=88", true}, {"intake_temp_f=89", true},
      {"intake_temp_f=99", true},  {"circ_gpm=101000", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs);
    Csv row = run_csv({c.inputs});
    EXPECT_EQ(row.field(0, "status").find("beyond fit") != std::string::npos, c.is_beyond_fit) << row.field(0, "status");
  }
}

// Every fault of a series' file, its rows or a change on them: one line on
// standard error, status 2, nothing printed. (Bad arguments that need no
// file are cases of TableRun.BadArgumentsGiveOneLineExitTwoAndNoTable.)
TEST(SeriesRun, FaultsAreOneLineStatusTwoAndNothingPrinted) {
  SeriesFile good("intake_temp_f\n48\n");
  SeriesFile unknown("intake_temp_f,intake_temp\n48,1\n");
  SeriesFile outside("time,intake_temp_f\nmorning,48\nnoon,101\n");
  SeriesFile empty("");
  SeriesFile flow("circ_gpm\n311000\n150000\n");
  SeriesFile labelled("time,circ_gpm\nnoon,311000\n");
  SeriesFile misspelt("intake_tmp_f,hours\n60,1\n70,1\n");
  SeriesFile hours_case("Hours,intake_temp_f\n2,60\n");
  SeriesFile semicolons("time;intake_temp_f\nnoon;60\n");
  SeriesFile no_input("time,hours\nnoon,2\n");
  SeriesFile huge_hours("intake_temp_f,hours\n48,1\n49,1e306\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // a part of the line
  } cases[] = {
      {"misspelt column", {"--series", unknown.path()}, unknown.path() + ":1:15: intake_temp: no such column; did you mean intake_temp_f?"},
      {"value outside the key limits", {"--series", outside.path()}, outside.path() + ":3:6: intake_temp_f"},
      {"empty file", {"--series", empty.path()}, empty.path() + ":1:1:"},
      {"file that cannot be opened", {"--series", good.path() + ".missing"}, ".missing: cannot be opened"},
      {"input also on the command line", {"--series", good.path(), "intake_temp_f=50"}, "the series gives intake_temp_f"},
      {"series with a sweep", {"--series", good.path(), "power_level=0.5:1:0.1"}, "cannot be combined with a sweep"},
      {"change taking the flow to 0 on a later row", {"--series", flow.path(), "--change", "circ_gpm=-150000"},
       flow.path() + ":3:1: the change takes circ_gpm to 0, which is not above 0"},
      {"change of an input the series gives, named at its field", {"--series", labelled.path(), "--change", "circ_gpm=-311000"},
       labelled.path() + ":2:6: the change takes circ_gpm to 0, which is not above 0"},
      // Files once misread with status 0: every row solved at the design
      // point, or the hours ignored.
      {"misspelt first input", {"--series", misspelt.path()},
       misspelt.path() + ":1:1: intake_tmp_f: no such column; did you mean intake_temp_f?"},
      {"hours in another letter case", {"--series", hours_case.path()},
       hours_case.path() + ":1:1: Hours: no such column; did you mean hours?"},
      {"semicolon separated", {"--series", semicolons.path()}, "which --delimiter ';' reads"},
      {"no input", {"--series", no_input.path()}, no_input.path() + ":1:1: the header names no input"},
      {"label option naming another column", {"--series", good.path(), "--label", "time"},
       good.path() + ":1:1: --label time: the first column is 'intake_temp_f'"},
      {"hours beyond what a total holds", {"--series", huge_hours.path(), "--totals"},
       huge_hours.path() + ":3:4: hours '1e306' takes the series' hours above 1e+269"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string_view> args(c.args.begin(), c.args.end());
    RunResult r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
  }
}

// A row whose given case fails while its changed case is computed (the
// flow raised from where the plant cannot be solved) is no gain of 655
// MWe, nor the reverse a loss: the difference is summed over the rows both
// cases computed, and the others are counted apart.
TEST(SeriesRun, ChangeTotalsLeaveOutRowsThatFailedInOneCase) {
  // Raised by 206,000 gpm: the failed row is solved at 311,000 gpm, the
  // design row at 517,000 gpm.
  SeriesFile file("case,circ_gpm,hours\nfailed,105000,2\ndesign,311000,3\n");
  Csv rows = run_csv({"--series", file.path(), "--change", "circ_gpm=206000"});
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_EQ(rows.field(0, "status"), "Unable to compute");
  EXPECT_EQ(rows.field(0, "changed_status"), "");
  EXPECT_EQ(rows.field(0, "changed_gross_mwe"), "654.804932");
  EXPECT_EQ(rows.field(0, "delta_gross_mwe"), "");
  EXPECT_EQ(rows.field(1, "gross_mwe"), "654.804932");
  EXPECT_EQ(rows.field(1, "changed_gross_mwe"), "654.94696");
  const Total raised[] = {
      {"mwh", 1964.414794921875},           // 654.804931640625 x 3
      {"changed_mwh", 3274.4507446289062},  // 654.804931640625 x 2 + 654.9469604492188 x 3
      {"delta_mwh", 0.42608642578125},      // 1964.8408813476562 - 1964.414794921875: the design row only
      {"value_usd", 106078.3984375},        // 848627.1875 / 24 x 3
      {"delta_value_usd", 23.0078125},      // (848811.25 - 848627.1875) / 24 x 3
      {"delta_gain_loss_usd", 23.0086669921875},  // 184.0693359375 / 24 x 3 - 0
      {"rows_failed", 1},
      {"changed_rows_failed", 0},
      {"delta_rows_failed", 0},
      {"rows_failed_given_only", 1},
      {"rows_failed_changed_only", 0},
  };
  expect_totals(run_csv({"--series", file.path(), "--change", "circ_gpm=206000", "--totals"}), raised);

  // Lowered to where it fails: that row is no loss of its whole output.
  // The other row's changed case, at 114,000 gpm, does not converge and is
  // over both discharge limits.
  SeriesFile other("case,circ_gpm,hours\ndesign,311000,3\nhigh,320000,1\n");
  Csv lowered_rows = run_csv({"--series", other.path(), "--change", "circ_gpm=-206000"});
  ASSERT_EQ(lowered_rows.rows.size(), 2u);
  EXPECT_EQ(lowered_rows.field(0, "changed_status"), "Unable to compute");
  EXPECT_EQ(lowered_rows.field(1, "changed_status"), "not converged");
  EXPECT_EQ(lowered_rows.field(1, "gross_mwe"), "654.899048");
  EXPECT_EQ(lowered_rows.field(1, "changed_gross_mwe"), "652.378784");
  const Total lowered[] = {
      {"mwh", 2619.3138427734375},         // 654.804931640625 x 3 + 654.8990478515625 x 1
      {"changed_mwh", 652.3787841796875},  // the failed row adds nothing
      {"delta_mwh", -2.520263671875},      // 652.3787841796875 - 654.8990478515625
      {"delta_value_usd", -136.09635416666424},   // 845482.875 / 24 - 848749.1875 / 24
      {"delta_gain_loss_usd", -136.09423828125},  // -3144.287109375 / 24 - 121.974609375 / 24
      {"delta_hours_rise_limit", 1},
      {"delta_hours_outlet_limit", 1},
      {"delta_rows_not_converged", 1},
      {"changed_rows_failed", 1},
      {"delta_rows_failed", 0},
      {"rows_failed_given_only", 0},
      {"rows_failed_changed_only", 1},
  };
  expect_totals(run_csv({"--series", other.path(), "--change", "circ_gpm=-206000", "--totals"}), lowered);
}

TEST(SeriesRun, BaselineThatDoesNotConvergeIsCapturedAndSaidSo) {
  RunResult r = run({"--baseline", "recirc_frac=0.7"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Baseline: recirc_frac 0.7; gross MWE 650.40 (its solution did not converge)\n"), std::string::npos)
      << r.out;
}

// Text: rows, then the totals; --totals alone; a label left-aligned as
// the file holds it.
TEST(SeriesRun, TextShowsTheRowsThenTheTotals) {
  SeriesFile file("time,intake_temp_f,hours\n\"noon, hot\",99,2.5\nx,48,1\n");
  RunResult rows = run({"--series", file.path()});
  ASSERT_EQ(rows.status, 0) << rows.err;
  EXPECT_NE(rows.out.find("\nnoon, hot           99.0       2.50     690.62"), std::string::npos) << rows.out;
  EXPECT_NE(rows.out.find("\n\nTotals\nhours                             3.50\n"), std::string::npos) << rows.out;
  RunResult totals = run({"--series", file.path(), "--totals", "--change", "intake_temp_f=-1"});
  EXPECT_EQ(totals.out.find("noon"), std::string::npos) << "no rows";
  EXPECT_NE(totals.out.find("Change: intake_temp_f -1 (held within the key limits)\n"), std::string::npos);
  EXPECT_NE(totals.out.find("Totals                                 given           changed            change\n"
                            "hours                                   3.50              3.50              0.00\n"),
            std::string::npos)
      << totals.out;
  EXPECT_TRUE(totals.out.ends_with("rows_failed                                0                 0                 0\n"
                                   "rows_failed_given_only                     0\n"
                                   "rows_failed_changed_only                   0\n"))
      << totals.out;
}

}  // namespace
}  // namespace corvale
