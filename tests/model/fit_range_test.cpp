#include "model/fit_range.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "model/alarms.h"
#include "model/plant_host.h"
#include "model/plant_solution.h"
#include "model/turbine_curves.h"
#include "tests/model/design_plant.h"

namespace corvale {
namespace {

// The design plant after one pass at design and one at the given intake
// and circulating flow, alarms graded, the trip display not yet applied.
PlantState solved_at(float intake_temp_f, float circ_gpm = 311000.0f) {
  PlantState s = design_plant();
  CountingHost host;
  solve_plant(s, host);
  s.intake_temp_f = intake_temp_f;
  s.circ_gpm = circ_gpm;
  solve_plant(s, host);
  evaluate_alarms(s, host);
  return s;
}

std::string hex(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
  return text;
}

TEST(FitRange, IntakeAtFullPowerIsBeyondTheFitFromWhereTheCorrectionTurnsOver) {
  struct Case {
    float intake_temp_f;
    bool is_beyond_fit;
  };
  // The correction peaks near 4.05 in.Hg (intake 86 F); 87.4 F is the
  // first tenth of a degree more than 0.1 point below that peak.
  const Case cases[] = {{29, false}, {48, false}, {75, false}, {86, false}, {87, false},   {87.3f, false},
                        {87.4f, true}, {87.5f, true}, {88, true}, {89, true}, {99, true}, {100, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "intake " << c.intake_temp_f << " F");
    const PlantState s = solved_at(c.intake_temp_f);
    ASSERT_EQ(s.not_converged, Single(0.0f));
    const FitRange fit = check_fit_range(s);
    EXPECT_EQ(fit.is_beyond_fit, c.is_beyond_fit) << "correction " << fit.hr_corr_pct << " %, peak "
                                                  << fit.peak_hr_corr_pct << " %";
    EXPECT_EQ(fit.is_turned_over, c.is_beyond_fit);
    EXPECT_TRUE(fit.is_output_positive);
    EXPECT_EQ(is_beyond_fit(s), fit.is_beyond_fit);
  }
}

TEST(FitRange, BoundaryAtFullPowerLiesBetweenTwoNeighbouringSingles) {
  // Found by solving every single from 29 to 100 F: the verdict changes
  // once, here.
  const float first_beyond_f = 0x1.5d8c88p+6f;  // 87.3872375 F
  const float last_within_f = std::nextafter(first_beyond_f, 0.0f);
  const FitRange within = check_fit_range(solved_at(last_within_f));
  const FitRange beyond = check_fit_range(solved_at(first_beyond_f));
  EXPECT_FALSE(within.is_beyond_fit) << hex(last_within_f) << ": peak less correction "
                                     << within.peak_hr_corr_pct - within.hr_corr_pct;
  EXPECT_TRUE(beyond.is_beyond_fit) << hex(first_beyond_f) << ": peak less correction "
                                    << beyond.peak_hr_corr_pct - beyond.hr_corr_pct;
}

TEST(FitRange, LowCirculatingFlowIsBeyondTheFitByItsOutput) {
  // Near 100,000 gpm the pass settles on a negative output with a tripped
  // backpressure; the model's figures decide, not the screen's zeros.
  for (float circ_gpm : {100000.0f, 101000.0f, 102000.0f}) {
    SCOPED_TRACE(testing::Message() << circ_gpm << " gpm");
    const PlantState s = solved_at(48, circ_gpm);
    ASSERT_EQ(s.not_converged, Single(0.0f));
    ASSERT_EQ(s.bp_alarm, Single(3.0f));
    const FitRange fit = check_fit_range(s);
    EXPECT_FALSE(fit.is_output_positive) << "gross " << s.gross_mwe;
    EXPECT_TRUE(fit.is_beyond_fit);
  }
}

TEST(FitRange, OutputOrHeatRateNotAboveZeroIsBeyondTheFit) {
  struct Case {
    const char* name;
    float gross_mwe, heat_rate;
    bool is_beyond_fit;
  };
  const Case cases[] = {
      {"design figures", 654.80493f, 9936.73f, false},
      {"smallest output", 0x1p-149f, 9936.73f, false},
      {"output 0", 0.0f, 9936.73f, true},
      {"output -0", -0.0f, 9936.73f, true},
      {"output negative", -1.0f, 9936.73f, true},
      {"heat rate 0", 654.80493f, 0.0f, true},
      {"heat rate negative", 654.80493f, -9936.73f, true},
  };
  const PlantState design = solved_at(48);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlantState s = design;
    s.gross_mwe = c.gross_mwe;
    s.heat_rej = c.heat_rate;
    EXPECT_EQ(check_fit_range(s).is_beyond_fit, c.is_beyond_fit);
  }
}

TEST(FitRange, BackpressureAtOrBelowOneInchNeverCountsAsTurnedOver) {
  PlantState s = solved_at(48);
  for (float b : {0.5f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << b << " in.Hg");
    s.backpressure = b;
    const FitRange fit = check_fit_range(s);
    EXPECT_EQ(fit.peak_hr_corr_pct, fit.hr_corr_pct);
    EXPECT_FALSE(fit.is_turned_over);
  }
}

TEST(FitRange, PeakOfAKnownQuarticIsItsLargestValueOnTheInterval) {
  struct Case {
    const char* name;
    std::array<Single, 5> hrc;  // c0..c4
    double from, to, peak;
  };
  // 2x^2 - x^4 peaks at x = 1 with 1; -(x-1)^2 (x-3)^2 peaks at 1 and 3
  // with 0 and dips to -1 at 2.
  const Case cases[] = {
      {"interior maximum", {0, 0, 2, 0, -1}, 0, 2, 1},
      {"rising", {0, 0, 2, 0, -1}, 0, 0.5, 0.4375},
      {"falling", {0, 0, 2, 0, -1}, 1.5, 2, 2 * 2.25 - 2.25 * 2.25},
      {"two maxima", {-9, 24, -22, 8, -1}, 0, 4, 0},
      {"minimum between rising ends", {-9, 24, -22, 8, -1}, 1.5, 2.5, -0.5625},
      {"line", {1, -2, 0, 0, 0}, 1, 3, -1},
      {"one point", {0, 0, 2, 0, -1}, 0.5, 0.5, 0.4375},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(peak_hr_corr_pct(c.hrc, c.from, c.to), c.peak, 1e-12);
  }
}

TEST(FitRange, PeakOfThePlantCorrectionMatchesADenseScanAtEveryPower) {
  // A scan at 1e-5 in.Hg can miss the peak by at most the curvature times
  // the step squared, far below 1e-6 points; the closed form never lies
  // below a scanned value.
  for (float power : {0.25f, 0.5f, 0.75f, 1.0f, 1.05f}) {
    PlantState s = design_plant();
    CountingHost host;
    s.power_level = power;
    evaluate_turbine_curves(s, host);
    for (double to : {1.3, 2.0, 4.0, 5.5, 8.0, 25.0}) {
      SCOPED_TRACE(testing::Message() << "power " << power << ", 1 to " << to << " in.Hg");
      double scanned = std::max(hr_corr_at_pct(s.hrc, 1.0), hr_corr_at_pct(s.hrc, to));
      for (double b = 1.0; b < to; b += 1e-5) scanned = std::max(scanned, hr_corr_at_pct(s.hrc, b));
      const double peak = peak_hr_corr_pct(s.hrc, 1.0, to);
      EXPECT_GE(peak, scanned);
      EXPECT_LT(peak - scanned, 1e-6);
    }
  }
}

}  // namespace
}  // namespace corvale
