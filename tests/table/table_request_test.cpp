#include "table/table_request.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "table/sweep_points.h"
#include "tests/test_support.h"

namespace corvale {
namespace {

using test::hex;

TableRequest parse(std::vector<std::string_view> args) { return parse_table_args(args); }

SweepRange sweep_of(std::string_view arg) { return parse({arg}).sweeps.at(0); }

TEST(TableRequest, AssignmentsAreReadAsTheNearestSingleAndSplitByTarget) {
  TableRequest r = parse({"cleanliness=0.95", "power_level=+1.05", "intake_temp_f=4.8e1", "--baseline",
                          "recirc_frac=0.00001", "circ_gpm=200000", "--csv", "hotwell_dev_f=0"});
  ASSERT_EQ(r.point_inputs.size(), 4u);
  EXPECT_EQ(r.point_inputs[0].input->name, "cleanliness");
  EXPECT_EQ(hex(r.point_inputs[0].value), hex(0.95f));
  EXPECT_EQ(hex(r.point_inputs[1].value), hex(1.05f));
  EXPECT_EQ(hex(r.point_inputs[2].value), hex(48.0f));
  EXPECT_EQ(r.point_inputs[3].input->name, "hotwell_dev_f");  // the option ends the baseline list
  ASSERT_EQ(r.baseline_inputs.size(), 2u);
  EXPECT_EQ(hex(r.baseline_inputs[0].value), hex(0.00001f));
  EXPECT_EQ(r.baseline_inputs[1].input->name, "circ_gpm");
  EXPECT_TRUE(r.is_csv);
  EXPECT_FALSE(r.wants_help);
  EXPECT_TRUE(r.sweeps.empty());
}

TEST(TableRequest, SweepsKeepTheirOrderAndTheDigitsTheyWereTypedWith) {
  TableRequest r = parse({"intake_temp_f=100:29:-0.5", "power_level=0.25:1.05:5e-4"});
  ASSERT_EQ(r.sweeps.size(), 2u);
  EXPECT_EQ(r.sweeps[0].input->name, "intake_temp_f");
  EXPECT_EQ(r.sweeps[0].from, 100.0);
  EXPECT_EQ(r.sweeps[0].to, 29.0);
  EXPECT_EQ(r.sweeps[0].step, -0.5);
  EXPECT_EQ(r.sweeps[0].decimals_typed, 1);
  EXPECT_EQ(r.sweeps[1].decimals_typed, 4);
  EXPECT_EQ(r.sweeps[1].text, "power_level=0.25:1.05:5e-4");
}

// --jobs takes the whole numbers from 1 to max_solve_jobs, leading zeros
// and all; without it the run picks one job per processor (0).
TEST(TableRequest, JobsAreTheWholeNumberGivenOrNoneForOnePerProcessor) {
  EXPECT_EQ(parse({}).jobs, 0);
  EXPECT_EQ(parse({"--jobs", "1"}).jobs, 1);
  EXPECT_EQ(parse({"--jobs", "08", "--csv"}).jobs, 8);
  EXPECT_EQ(parse({"--jobs", std::to_string(max_solve_jobs)}).jobs, max_solve_jobs);
}

TEST(TableRequest, HelpWinsOverEverythingElse) {
  EXPECT_TRUE(parse({"nonsense", "--help"}).wants_help);
  EXPECT_TRUE(parse({"-h"}).wants_help);
}

TEST(TableRequest, ValuesAtTheKeyLimitsAreAcceptedAndJustBeyondRefused) {
  struct Case {
    std::string_view arg;
    bool is_accepted;
  };
  const Case cases[] = {
      {"power_level=0.25", true},        {"power_level=0.2499999", false},
      {"power_level=1.05", true},        {"power_level=1.0500001", false},
      {"intake_temp_f=29", true},        {"intake_temp_f=28.99", false},
      {"intake_temp_f=100", true},       {"intake_temp_f=100.01", false},
      {"cleanliness=0.4", true},         {"cleanliness=0.39", false},
      {"cleanliness=1", true},           {"cleanliness=1.01", false},
      {"recirc_frac=0.00001", true},     {"recirc_frac=0.0000099", true},  // F9 from just above the floor
      {"recirc_frac=1e-30", true},       {"recirc_frac=0", false},
      {"recirc_frac=1", true},           {"recirc_frac=1.0000001", false},
      {"hotwell_dev_f=0", true},         {"hotwell_dev_f=-0.1", false},
      {"vacuum_loss_inhg=0", true},      {"vacuum_loss_inhg=-0.01", false},
      {"vacuum_loss_inhg=25", true},     {"circ_gpm=1e30", true},
      {"circ_gpm=0.5", true},            {"circ_gpm=0", false},
      {"circ_gpm=-311000", false},
      {"price_per_mwh=0.01", true},      {"price_per_mwh=1e-40", true},
      {"price_per_mwh=1000000", true},   {"price_per_mwh=1000000.1", false},
      {"price_per_mwh=3e38", false},     {"price_per_mwh=0", false},
      {"price_per_mwh=-0", false},       {"price_per_mwh=-54", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.arg));
    if (c.is_accepted)
      EXPECT_NO_THROW(parse({c.arg}));
    else
      EXPECT_THROW(parse({c.arg}), TableUsageError);
  }
}

TEST(SweepPoints, IntakeBy0p5HitsEveryHalfDegreeExactly) {
  std::vector<float> points = sweep_points(sweep_of("intake_temp_f=29:100:0.5"));
  ASSERT_EQ(points.size(), 143u);
  for (std::size_t k = 0; k < points.size(); ++k) EXPECT_EQ(hex(points[k]), hex(29.0f + 0.5f * k)) << k;
}

TEST(SweepPoints, EndAtToWithinRoundingAndNeverPassIt) {
  struct Case {
    std::string_view arg;
    std::size_t count;
    float first;
    float last;
  };
  const Case cases[] = {
      {"power_level=0.25:1.05:0.001", 801, 0.25f, 1.05f},
      {"cleanliness=0.4:1:0.1", 7, 0.4f, 1.0f},    // (1 - 0.4) / 0.1 is a hair below 6 in double
      {"recirc_frac=0.1:0.3:0.1", 3, 0.1f, 0.3f},  // 0.1 + 2 * 0.1 is a hair above 0.3 in double
      {"intake_temp_f=29:100:0.3", 237, 29.0f, 99.8f},      // TO off the grid: the last point before it
      {"intake_temp_f=100:29:-0.5", 143, 100.0f, 29.0f},
      {"hotwell_dev_f=1.5:1.5:1", 1, 1.5f, 1.5f},
      {"hotwell_dev_f=1.5:1.5:-1", 1, 1.5f, 1.5f},
      {"circ_gpm=1:1000000:1", 1000000, 1.0f, 1000000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.arg));
    std::vector<float> points = sweep_points(sweep_of(c.arg));
    ASSERT_EQ(points.size(), c.count);
    EXPECT_EQ(hex(points.front()), hex(c.first));
    EXPECT_EQ(hex(points.back()), hex(c.last));
  }
}

TEST(SweepPoints, GridOfAMillionPointsIsTheLargestAccepted) {
  TableRequest largest = parse({"circ_gpm=1:1000:1", "hotwell_dev_f=0:999:1"});
  std::vector<std::vector<float>> axes = table_axes(largest.sweeps);
  ASSERT_EQ(axes.size(), 2u);
  EXPECT_EQ(axes[0].size() * axes[1].size(), 1000000u);
  TableRequest too_big = parse({"circ_gpm=1:1000:1", "hotwell_dev_f=0:1000:1"});
  EXPECT_THROW(table_axes(too_big.sweeps), TableUsageError);
}

}  // namespace
}  // namespace corvale
