// corvale-table over a series of conditions: rows as sweep points are,
// totals weighed by hours, a changed case, the fit check, and every fault
// reported before anything is printed.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "table/table_run.h"
#include "tests/table/table_runs.h"
#include "tests/test_support.h"

namespace corvale {
namespace {

using test::hex;

using test::CsvTable;
using test::RunResult;

RunResult run(std::vector<std::string_view> args) { return test::run_table_command(std::move(args)); }

// A series file written for the test; removed at the end. Named by the
// process too: the tests of this file run side by side in processes of
// their own.
class SeriesFile {
 public:
  explicit SeriesFile(const std::string& text)
      : path_(::testing::TempDir() + "corvale_series_" + std::to_string(::getpid()) + "_" + std::to_string(++count_) +
              ".csv") {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~SeriesFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  static inline int count_ = 0;
  std::string path_;
};

using Csv = CsvTable;

// With --csv; it must succeed. Numbers are read as doubles: hours and
// totals are doubles.
CsvTable run_csv(std::vector<std::string_view> args) { return test::run_csv(std::move(args)); }

// Four kinds of row: settled at design, tripped, failed and not converged,
// of unequal durations. The totals are worked out here from the rows'
// figures and must agree to the last bit with the program's.
TEST(SeriesRun, TotalsAreTheRowsFiguresWeighedByTheirHours) {
  SeriesFile file(
      "case,intake_temp_f,cleanliness,circ_gpm,recirc_frac,hours\n"
      "design,48,0.95,311000,0.00001,2\n"
      "trip,100,0.4,311000,0.00001,1.5\n"
      "failed,48,0.95,105000,0.00001,0.25\n"
      "cycling,48,0.95,311000,0.7,4\n"
      "warm,75,0.95,311000,0.00001,0.5\n");
  Csv rows = run_csv({"--series", file.path()});
  ASSERT_EQ(rows.rows.size(), 5u);
  EXPECT_EQ(rows.field(1, "status"), "tripped; beyond fit");
  EXPECT_EQ(rows.field(2, "status"), "Unable to compute");
  EXPECT_EQ(rows.field(3, "status"), "not converged; beyond fit");

  double hours = 0, mwh = 0, value = 0, gain = 0, bp[4] = {}, rise = 0, outlet = 0, beyond = 0;
  double not_converged = 0, failed = 0;
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    double h = rows.real(i, "hours");
    hours += h;
    if (rows.field(i, "status") == "Unable to compute") {
      ++failed;
      continue;
    }
    mwh += static_cast<double>(static_cast<float>(rows.real(i, "gross_mwe"))) * h;
    value += static_cast<double>(static_cast<float>(rows.real(i, "value_per_day"))) / 24 * h;
    gain += static_cast<double>(static_cast<float>(rows.real(i, "gain_loss_per_day"))) / 24 * h;
    bp[static_cast<int>(rows.real(i, "bp_alarm"))] += h;
    if (rows.real(i, "dt_alarm") == 1) rise += h;
    if (rows.real(i, "temp_alarm") == 1) outlet += h;
    if (rows.field(i, "status").find("beyond fit") != std::string::npos) beyond += h;
    if (rows.field(i, "status").find("not converged") != std::string::npos) ++not_converged;
  }
  Csv totals = run_csv({"--series", file.path(), "--totals"});
  ASSERT_EQ(totals.rows.size(), 1u);
  const struct {
    const char* name;
    double value;
  } expected[] = {
      {"hours", hours},         {"rows", 5},
      {"mwh", mwh},             {"value_usd", value},
      {"gain_loss_usd", gain},  {"hours_bp_1", bp[1]},
      {"hours_bp_2", bp[2]},    {"hours_trip", bp[3]},
      {"hours_rise_limit", rise}, {"hours_outlet_limit", outlet},
      {"hours_beyond_fit", beyond}, {"rows_not_converged", not_converged},
      {"rows_failed", failed},
  };
  ASSERT_EQ(totals.header.size(), std::size(expected));
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(hex(totals.real(0, e.name)), hex(e.value));
  }
  EXPECT_EQ(hours, 8.25) << "a failed row's hours count";
  EXPECT_EQ(bp[3], 1.5);
  EXPECT_EQ(failed, 1);
}

// The changed case of a row is the sweep point at the changed inputs, held
// within the key limits (99.5 + 2 is held at 100).
TEST(SeriesRun, ChangedRowsAreTheSweepRowsAtTheChangedInputs) {
  SeriesFile file("intake_temp_f\n48\n60.5\n99.5\n");
  Csv series = run_csv({"--series", file.path(), "--change", "intake_temp_f=2"});
  const char* changed_to[] = {"intake_temp_f=50", "intake_temp_f=62.5", "intake_temp_f=100"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(changed_to[i]);
    Csv point = run_csv({changed_to[i]});
    const char* given_at[] = {"intake_temp_f=48", "intake_temp_f=60.5", "intake_temp_f=99.5"};
    Csv given = run_csv({given_at[i]});
    EXPECT_EQ(series.field(i, "changed_gross_mwe"), point.field(0, "gross_mwe"));
    EXPECT_EQ(series.field(i, "changed_status"), point.field(0, "status"));
    EXPECT_EQ(series.field(i, "gross_mwe"), given.field(0, "gross_mwe"));
    float delta = static_cast<float>(static_cast<double>(std::strtof(point.field(0, "gross_mwe").c_str(), nullptr)) -
                                     std::strtof(given.field(0, "gross_mwe").c_str(), nullptr));
    EXPECT_EQ(hex(std::strtof(series.field(i, "delta_gross_mwe").c_str(), nullptr)), hex(delta));
  }
  // A sweep takes the change as well.
  Csv sweep = run_csv({"intake_temp_f=48:49:1", "--change", "intake_temp_f=2"});
  EXPECT_EQ(sweep.field(0, "changed_gross_mwe"), run_csv({"intake_temp_f=50"}).field(0, "gross_mwe"));
  EXPECT_EQ(sweep.field(1, "changed_gross_mwe"), run_csv({"intake_temp_f=51"}).field(0, "gross_mwe"));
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

// Every fault: one line on standard error, status 2, nothing printed.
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
      {"totals without a series", {"--totals"}, "--totals needs --series"},
      {"series given twice", {"--series", good.path(), "--series", good.path()}, "--series is given twice"},
      {"series without a file", {"--series"}, "--series must be followed by a file name"},
      {"change twice", {"--change", "circ_gpm=1", "--change", "circ_gpm=2"}, "circ_gpm is changed twice"},
      {"change that is no number", {"--change", "circ_gpm=many"}, "'many' is not a number"},
      {"change of no input", {"--change", "circ=1"}, "unknown input 'circ'"},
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
  SeriesFile file("case,circ_gpm,hours\nfailed,105000,2\ndesign,311000,3\n");
  Csv rows = run_csv({"--series", file.path(), "--change", "circ_gpm=206000"});
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_EQ(rows.field(0, "status"), "Unable to compute");
  EXPECT_EQ(rows.field(0, "changed_status"), "");
  EXPECT_EQ(rows.field(0, "delta_gross_mwe"), "");
  Csv raised = run_csv({"--series", file.path(), "--change", "circ_gpm=206000", "--totals"});
  ASSERT_EQ(raised.rows.size(), 1u);
  EXPECT_EQ(raised.field(0, "rows_failed_given_only"), "1");
  EXPECT_EQ(raised.field(0, "rows_failed_changed_only"), "0");
  // The figures are singles, printed so that they read back as such.
  const double given_mwe = rows.number(1, "gross_mwe"), changed_mwe = rows.number(1, "changed_gross_mwe");
  EXPECT_EQ(raised.real(0, "mwh"), given_mwe * 3);
  EXPECT_EQ(raised.real(0, "changed_mwh"), static_cast<double>(rows.number(0, "changed_gross_mwe")) * 2 + changed_mwe * 3);
  EXPECT_EQ(raised.real(0, "delta_mwh"), changed_mwe * 3 - given_mwe * 3);
  EXPECT_LT(raised.real(0, "delta_mwh"), 10) << "the design row's small gain only";

  // Lowered to where it fails: that row is no loss of its whole output.
  SeriesFile other("case,circ_gpm,hours\ndesign,311000,3\nhigh,320000,1\n");
  Csv lowered_rows = run_csv({"--series", other.path(), "--change", "circ_gpm=-206000"});
  ASSERT_EQ(lowered_rows.rows.size(), 2u);
  EXPECT_EQ(lowered_rows.field(0, "changed_status"), "Unable to compute");
  EXPECT_EQ(lowered_rows.field(1, "changed_status"), "not converged");
  Csv lowered = run_csv({"--series", other.path(), "--change", "circ_gpm=-206000", "--totals"});
  ASSERT_EQ(lowered.rows.size(), 1u);
  EXPECT_EQ(lowered.field(0, "rows_failed_given_only"), "0");
  EXPECT_EQ(lowered.field(0, "rows_failed_changed_only"), "1");
  EXPECT_EQ(lowered.real(0, "delta_mwh"), static_cast<double>(lowered_rows.number(1, "changed_gross_mwe")) * 1 -
                                               static_cast<double>(lowered_rows.number(1, "gross_mwe")) * 1);
  EXPECT_EQ(lowered.field(0, "delta_rows_not_converged"), "1");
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
