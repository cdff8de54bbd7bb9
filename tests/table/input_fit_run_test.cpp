// --solve as a user runs it: readings made from the model at known inputs
// and rounded as a gauge prints them solve back to inputs whose figures
// meet them, with the known inputs inside the bands; the ways a reading
// can have no solution; the options' rules; what a clean condenser is
// worth against the hand-worked rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "model/single.h"
#include "tests/table/chart_reading.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

std::string decimal(double value, int places) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  return text;
}

struct Plant {
  float power_level, intake_temp_f, circ_gpm, cleanliness;
};

const Plant known_plants[] = {
    {0.98f, 58, 311000, 0.83f}, {1.0f, 50, 311000, 0.95f}, {1.0f, 50, 311000, 0.55f},
    {0.7f, 72, 280000, 0.68f},  {0.9f, 40, 340000, 0.9f},  {1.0f, 64, 250000, 0.75f},
};

// The model's figures at a plant, as a one-row table.
test::CsvTable figures_at(const Plant& p) {
  const std::string power = "power_level=" + decimal(p.power_level, 3);
  const std::string intake = "intake_temp_f=" + decimal(p.intake_temp_f, 1);
  const std::string circ = "circ_gpm=" + decimal(p.circ_gpm, 0);
  const std::string clean = "cleanliness=" + decimal(p.cleanliness, 2);
  return test::run_csv({power, intake, circ, clean});
}

// Readings of the known plants as a gauge prints them: backpressure to
// 0.01 in.Hg, and with `has_rise` the rise to 0.1 F.
std::string readings_file(const test::TempDir& dir, bool has_rise) {
  const std::string path = dir.file("readings.csv");
  std::ofstream file(path);
  file << "time,power_level,intake_temp_f,backpressure" << (has_rise ? ",cond_dt_f" : "") << "\n";
  for (std::size_t i = 0; i < std::size(known_plants); ++i) {
    const Plant& p = known_plants[i];
    const test::CsvTable f = figures_at(p);
    file << "h" << i << "," << decimal(p.power_level, 3) << "," << decimal(p.intake_temp_f, 1) << ","
         << decimal(f.real(0, "backpressure"), 2);
    if (has_rise) file << "," << decimal(f.real(0, "cond_dt_f"), 1);
    file << "\n";
  }
  return path;
}

TEST(InputFitRun, ReadingsSolveBackToTheInputsThatMadeThem) {
  test::TempDir dir;
  const std::string path = readings_file(dir, false);
  // The flow held at each plant's own: one file per flow is one row each.
  for (std::size_t i = 0; i < std::size(known_plants); ++i) {
    const Plant& p = known_plants[i];
    const std::string circ = "circ_gpm=" + decimal(p.circ_gpm, 0);
    const test::CsvTable rows = test::run_csv({"--series", path.c_str(), circ, "--solve", "cleanliness:backpressure",
                                               "--uncertainty", "backpressure=0.01"});
    SCOPED_TRACE(i);
    ASSERT_EQ(rows.field(i, "status"), "");
    EXPECT_LE(std::fabs(rows.number(i, "backpressure_residual")), 0.005f);
    EXPECT_LE(rows.number(i, "cleanliness_low"), p.cleanliness);
    EXPECT_GE(rows.number(i, "cleanliness_high"), p.cleanliness);
    // The row is the model's at the value found.
    const std::string clean = "cleanliness=" + rows.field(i, "cleanliness");
    const test::CsvTable plain = test::run_csv({"power_level=" + decimal(p.power_level, 3),
                                                "intake_temp_f=" + decimal(p.intake_temp_f, 1), circ, clean});
    for (const char* name : {"gross_mwe", "backpressure", "cond_dt_f", "value_per_day", "model_heat_rate"})
      EXPECT_EQ(rows.field(i, name), plain.field(0, name)) << name;
  }
}

// A tenth of an in.Hg moves the cleanliness of a clean condenser more than
// that of a dirty one: the band says how sure a fit is.
TEST(InputFitRun, TheBandIsWiderOnACleanCondenser) {
  test::TempDir dir;
  const std::string path = readings_file(dir, false);
  const test::CsvTable rows = test::run_csv({"--series", path.c_str(), "circ_gpm=311000", "--solve",
                                             "cleanliness:backpressure", "--uncertainty", "backpressure=0.1"});
  const float clean_band = rows.number(1, "cleanliness_high") - rows.number(1, "cleanliness_low");
  const float dirty_band = rows.number(2, "cleanliness_high") - rows.number(2, "cleanliness_low");
  EXPECT_GT(clean_band, 3 * dirty_band) << clean_band << " " << dirty_band;
}

TEST(InputFitRun, FlowAndCleanlinessSolvedTogether) {
  test::TempDir dir;
  const std::string path = readings_file(dir, true);
  const test::CsvTable rows =
      test::run_csv({"--series", path.c_str(), "--solve", "circ_gpm:cond_dt_f", "--solve", "cleanliness:backpressure",
                     "--within", "circ_gpm=200000:400000", "--tolerance", "cond_dt_f=0.05", "--uncertainty",
                     "cond_dt_f=0.1", "--uncertainty", "backpressure=0.01"});
  for (std::size_t i = 0; i < std::size(known_plants); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(rows.field(i, "status"), "");
    EXPECT_LE(std::fabs(rows.number(i, "cond_dt_f_residual")), 0.05f);
    EXPECT_LE(std::fabs(rows.number(i, "backpressure_residual")), 0.005f);
    EXPECT_LE(rows.number(i, "circ_gpm_low"), known_plants[i].circ_gpm);
    EXPECT_GE(rows.number(i, "circ_gpm_high"), known_plants[i].circ_gpm);
    EXPECT_NEAR(rows.number(i, "cleanliness"), known_plants[i].cleanliness, 0.05);
  }
}

struct Unsolvable {
  std::vector<std::string_view> args;
  std::string_view status;
};

TEST(InputFitRun, EachKindOfNoSolutionSaysWhy) {
  const Unsolvable cases[] = {
      {{"intake_temp_f=58", "--solve", "cleanliness:backpressure=6"}, "no solution: target above range"},
      {{"intake_temp_f=58", "--solve", "cleanliness:backpressure=0.5"}, "no solution: target below range"},
      {{"recirc_frac=0.7", "circ_gpm=120000", "--solve", "cleanliness:backpressure=2"}, "no solution: not converged"},
      // --within narrows the range: a flow the narrow range cannot reach.
      {{"--solve", "circ_gpm:cond_dt_f=20", "--within", "circ_gpm=300000:320000"}, "no solution: target below range"},
  };
  for (const Unsolvable& c : cases) {
    const test::CsvTable rows = test::run_csv(c.args);
    EXPECT_EQ(rows.field(0, "status"), c.status) << c.args.back();
    EXPECT_EQ(rows.field(0, "gross_mwe"), "");
  }
  // Within the narrowed range when it is met.
  const test::CsvTable met = test::run_csv({"--solve", "circ_gpm:cond_dt_f=27", "--within", "circ_gpm=300000:340000"});
  EXPECT_GE(met.number(0, "circ_gpm"), 300000);
  EXPECT_LE(met.number(0, "circ_gpm"), 340000);
  EXPECT_LE(std::fabs(met.number(0, "cond_dt_f") - 27), 0.005);
}

// A changed case needs fitted values within the key limits: a row whose
// fit is unmet, or whose fitted input a change takes beyond its limits,
// has no changed inputs and no changed figures.
TEST(InputFitRun, NoChangedCaseWithoutFittedValues) {
  const struct {
    std::vector<std::string_view> args;
    std::string_view changed_input, changed_status;
  } cases[] = {
      {{"--solve", "cleanliness:backpressure=9", "--change", "cleanliness=0.05"}, "changed_cleanliness",
       "no solution: target above range"},
      {{"--solve", "circ_gpm:cond_dt_f=50", "--within", "circ_gpm=100000:350000", "--change", "circ_gpm=-250000"},
       "changed_circ_gpm", "Unable to compute"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.changed_status);
    const test::CsvTable rows = test::run_csv(c.args);
    EXPECT_EQ(rows.field(0, std::string(c.changed_input)), "");
    EXPECT_EQ(rows.field(0, "changed_gross_mwe"), "");
    EXPECT_EQ(rows.field(0, "changed_status"), c.changed_status);
  }
}

// A band's end is the fit with its own target shifted. Where no pair of
// values meets the shifted targets, the end is where the figures came
// nearest them: at 50 F a rise of 25.7 F is below every rise at the flows
// that still give 4.35 in.Hg, and the flow's end is the highest of them.
// Where the shifted fit does not converge, that end is not known.
TEST(InputFitRun, BandEndsWhereTheShiftedTargetsCannotBeMet) {
  const test::CsvTable rows =
      test::run_csv({"intake_temp_f=50:60:10", "--solve", "circ_gpm:cond_dt_f=28.7", "--solve",
                     "cleanliness:backpressure=4.35", "--within", "circ_gpm=150000:500000", "--uncertainty",
                     "cond_dt_f=3"});
  ASSERT_EQ(rows.rows.size(), 2u);
  const test::CsvTable shifted = test::run_csv({"intake_temp_f=50", "--solve", "circ_gpm:cond_dt_f=25.7", "--solve",
                                                "cleanliness:backpressure=4.35", "--within", "circ_gpm=150000:500000"});
  ASSERT_EQ(shifted.field(0, "status"), "no solution: target below range (cond_dt_f)");
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(rows.field(i, "intake_temp_f"));
    ASSERT_NE(rows.field(i, "circ_gpm_low"), "");
    EXPECT_LE(rows.number(i, "circ_gpm_low"), rows.number(i, "circ_gpm"));
    EXPECT_GE(rows.number(i, "circ_gpm_high"), rows.number(i, "circ_gpm"));
  }
  EXPECT_LT(rows.number(0, "circ_gpm_high"), 500000);
  // At 1.86 in.Hg passes at the lowest flows and cleanliness do not converge.
  const std::vector<std::string_view> hour = {"power_level=1", "intake_temp_f=57.8", "--solve", "circ_gpm:cond_dt_f=28.23",
                                              "--solve", "cleanliness:backpressure=1.86", "--within",
                                              "circ_gpm=250000:350000"};
  ASSERT_EQ(test::run_csv(hour).field(0, "status"), "no solution: not converged (cond_dt_f)");
  std::vector<std::string_view> banded = hour;
  banded[5] = "cleanliness:backpressure=1.88";
  banded.insert(banded.end(), {"--uncertainty", "backpressure=0.02"});
  const test::CsvTable unknown = test::run_csv(banded);
  EXPECT_EQ(unknown.field(0, "status"), "");
  EXPECT_EQ(unknown.field(0, "cleanliness_low"), "");
  EXPECT_EQ(unknown.field(0, "cleanliness_high"), "");
}

// A band holds its fit, and an end beyond the range is the range's end:
// a reading that could be anything leaves the cleanliness anywhere from
// 0.4 to 1, and so does a figure the cleanliness does not move.
TEST(InputFitRun, TheBandHoldsItsFit) {
  const struct {
    std::vector<std::string_view> args;
    std::string_view low, high;  // the band's ends, when they are the range's
  } cases[] = {
      {{"intake_temp_f=50", "--solve", "cleanliness:backpressure=1.6", "--uncertainty", "backpressure=1e20"}, "0.4", "1"},
      {{"intake_temp_f=50", "--solve", "cleanliness:backpressure=1.6", "--uncertainty", "backpressure=1e15"}, "0.4", "1"},
      {{"intake_temp_f=50", "--solve", "cleanliness:backpressure=1.6", "--uncertainty", "backpressure=0.1"}, "", "1"},
      {{"--solve", "cleanliness:steam_flow=7560083", "--uncertainty", "steam_flow=1"}, "0.4", "1"},
      {{"intake_temp_f=58", "--solve", "cleanliness:backpressure=2.41", "--uncertainty", "backpressure=0.05"}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[2]);
    const test::CsvTable rows = test::run_csv(c.args);
    ASSERT_EQ(rows.field(0, "status").find("no solution"), std::string::npos);
    ASSERT_NE(rows.field(0, "cleanliness_low"), "");
    EXPECT_LE(rows.number(0, "cleanliness_low"), rows.number(0, "cleanliness"));
    EXPECT_GE(rows.number(0, "cleanliness_high"), rows.number(0, "cleanliness"));
    EXPECT_GE(rows.number(0, "cleanliness_low"), 0.4f);
    EXPECT_LE(rows.number(0, "cleanliness_high"), 1.0f);
    if (!c.low.empty()) {
      EXPECT_EQ(rows.field(0, "cleanliness_low"), c.low);
    }
    if (!c.high.empty()) {
      EXPECT_EQ(rows.field(0, "cleanliness_high"), c.high);
    }
  }
}

TEST(InputFitRun, UnsolvedRowsAddOnlyTheirCount) {
  test::TempDir dir;
  const std::string path = dir.file("two.csv");
  std::ofstream(path) << "intake_temp_f,backpressure,hours\n58,2.2,2\n58,6,3\n";
  const test::CsvTable rows = test::run_csv({"--series", path.c_str(), "--solve", "cleanliness:backpressure"});
  const test::CsvTable totals = test::run_csv({"--series", path.c_str(), "--solve", "cleanliness:backpressure", "--totals"});
  EXPECT_EQ(rows.field(1, "status"), "no solution: target above range");
  EXPECT_EQ(totals.field(0, "rows_unsolved"), "1");
  EXPECT_DOUBLE_EQ(totals.real(0, "hours_unsolved"), 3);
  EXPECT_DOUBLE_EQ(totals.real(0, "hours"), 5);
  EXPECT_DOUBLE_EQ(totals.real(0, "mwh"), static_cast<double>(rows.number(0, "gross_mwe")) * 2);
}

// What fouling costs: the plant as measured against the same hours with a
// clean condenser, worked out from runs of each row at its inputs.
TEST(InputFitRun, ChangeToPricesTheFouling) {
  test::TempDir dir;
  const std::string path = dir.file("fouled.csv");
  std::ofstream(path) << "intake_temp_f,backpressure,price_per_mwh,hours\n50,1.9,40,1\n58,2.41,54,2\n64,2.9,90,1.5\n";
  const std::vector<std::string_view> args = {"--series", path.c_str(), "--solve", "cleanliness:backpressure",
                                              "--change-to", "cleanliness=0.95"};
  const test::CsvTable rows = test::run_csv(args);
  std::vector<std::string_view> with_totals = args;
  with_totals.push_back("--totals");
  const test::CsvTable totals = test::run_csv(with_totals);
  const char* intakes[] = {"intake_temp_f=50", "intake_temp_f=58", "intake_temp_f=64"};
  const char* prices[] = {"price_per_mwh=40", "price_per_mwh=54", "price_per_mwh=90"};
  const double hours[] = {1, 2, 1.5};
  double delta_mwh = 0, delta_value = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const test::CsvTable clean = test::run_csv({intakes[i], prices[i], "cleanliness=0.95"});
    EXPECT_EQ(rows.field(i, "changed_gross_mwe"), clean.field(0, "gross_mwe"));
    EXPECT_EQ(rows.field(i, "changed_cleanliness"), "0.95");
    delta_mwh += (static_cast<double>(clean.number(0, "gross_mwe")) - rows.number(i, "gross_mwe")) * hours[i];
    delta_value += (static_cast<double>(clean.number(0, "value_per_day")) - rows.number(i, "value_per_day")) / 24 *
                   hours[i];
  }
  EXPECT_NEAR(totals.real(0, "delta_mwh"), delta_mwh, 1e-9 * std::fabs(delta_mwh));
  EXPECT_NEAR(totals.real(0, "delta_value_usd"), delta_value, 1e-9 * std::fabs(delta_value));
  EXPECT_GT(delta_mwh, 0);
}

// With --max-power too: the plant as measured at the highest power its
// fitted condenser allows, against a clean one at its own highest power.
TEST(InputFitRun, ChangeToComposesWithTheHighestPower) {
  test::TempDir dir;
  const std::string path = dir.file("warm.csv");
  std::ofstream(path) << "intake_temp_f,backpressure\n80,3.6\n84,4.1\n";
  const test::CsvTable rows = test::run_csv({"--series", path.c_str(), "--solve", "cleanliness:backpressure",
                                             "--change-to", "cleanliness=0.95", "--max-power"});
  const char* intakes[] = {"intake_temp_f=80", "intake_temp_f=84"};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(intakes[i]);
    ASSERT_EQ(rows.field(i, "status").find("no solution"), std::string::npos);
    const std::string fitted = "cleanliness=" + rows.field(i, "cleanliness");
    const test::CsvTable measured = test::run_csv({intakes[i], fitted.c_str(), "--max-power"});
    const test::CsvTable clean = test::run_csv({intakes[i], "cleanliness=0.95", "--max-power"});
    EXPECT_EQ(rows.field(i, "max_power_level"), measured.field(0, "max_power_level"));
    EXPECT_EQ(rows.field(i, "gross_mwe"), measured.field(0, "gross_mwe"));
    EXPECT_EQ(rows.field(i, "changed_max_power_level"), clean.field(0, "max_power_level"));
    EXPECT_EQ(rows.field(i, "changed_gross_mwe"), clean.field(0, "gross_mwe"));
  }
}

// The intake temperature at which the high-backpressure alarm begins, for
// each circulating flow: the model at the values found meets 3.81 in.Hg.
TEST(InputFitRun, BreakEvenSweepAgreesWithTheModel) {
  const test::CsvTable rows = test::run_csv({"circ_gpm=200000:340000:20000", "--solve", "intake_temp_f:backpressure=3.81"});
  ASSERT_EQ(rows.rows.size(), 8u);
  float previous = 1000;
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    SCOPED_TRACE(rows.field(i, "circ_gpm"));
    ASSERT_EQ(rows.field(i, "status").find("no solution"), std::string::npos) << rows.field(i, "status");
    const std::string intake = "intake_temp_f=" + rows.field(i, "intake_temp_f");
    const std::string circ = "circ_gpm=" + rows.field(i, "circ_gpm");
    const test::CsvTable plain = test::run_csv({intake, circ});
    EXPECT_EQ(plain.field(0, "backpressure"), rows.field(i, "backpressure"));
    EXPECT_LE(std::fabs(plain.number(0, "backpressure") - 3.81f), 0.005f);
    // More flow, warmer water before the alarm.
    EXPECT_GT(rows.number(i, "intake_temp_f"), i == 0 ? 0 : previous);
    previous = rows.number(i, "intake_temp_f");
  }
}

struct BadFit {
  std::vector<std::string_view> args;
  std::string_view message;
};

TEST(InputFitRun, OptionsThatCannotBeSolvedAreUsageErrors) {
  test::TempDir dir;
  const std::string path = dir.file("bp.csv");
  std::ofstream(path) << "intake_temp_f,backpressure\n58,2.41\n";
  const std::string series = path;
  const BadFit cases[] = {
      {{"--solve", "circ_gpm:cond_dt_f=20"},
       "--solve circ_gpm:cond_dt_f=20: circ_gpm is above 0: give the range to search with --within circ_gpm=LOW:HIGH"},
      {{"--solve", "cleanliness:bp_alarm=1"}, ""},
      {{"--solve", "price_per_mwh:value_per_day=1"}, ""},
      {{"--solve", "cleanliness:backpressure"}, ""},
      {{"--solve", "cleanliness:backpressure=2", "cleanliness=0.9"}, ""},
      {{"--solve", "cleanliness:backpressure=2", "--solve", "cleanliness:cond_dt_f=2"}, ""},
      {{"--solve", "cleanliness:backpressure=2", "--solve", "intake_temp_f:backpressure=2"}, ""},
      {{"--within", "cleanliness=0.5:0.9"}, "--within cleanliness=0.5:0.9: 'cleanliness' is not an input of --solve"},
      {{"--solve", "cleanliness:backpressure=2", "--within", "cleanliness=0.9:0.5"}, ""},
      {{"--solve", "cleanliness:backpressure=2", "--within", "cleanliness=0.3:0.9"}, ""},
      {{"--solve", "cleanliness:backpressure=2", "--tolerance", "backpressure=0"}, ""},
      {{"--solve", "cleanliness:backpressure=2", "--uncertainty", "cond_dt_f=0.1"}, ""},
      {{"--series", series, "cleanliness=0.9"},
       ""},
      {{"--series", series, "--solve", "intake_temp_f:backpressure"}, ""},
      {{"--change-to", "cleanliness=2"}, ""},
  };
  for (const BadFit& c : cases) {
    const test::RunResult r = test::run_table_command(c.args);
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(r.out.empty());
    if (!c.message.empty()) {
      EXPECT_EQ(r.err, "corvale-table: " + std::string(c.message) + "\n");
    }
  }
  // A figure's column without a --solve that reads it says how to use it.
  const test::RunResult r = test::run_table_command({"--series", series});
  EXPECT_NE(r.err.find("backpressure: a figure of the plant, read only as the target of a fit: --solve INPUT:backpressure"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace corvale
