/*
 * Checks the condenser calculations of the plant model against single-precision figures that must
 * match exactly, with no tolerance. Tests start from a state prepared up to the condenser, or set
 * by hand the few fields they need. Where several updates run, effectiveness comes first, then
 * backpressure, then its correction, because each later one reads what the earlier one stored in
 * the state. The step count of the host also serves as evidence, showing which branch ran when the
 * figures alone cannot.
 */
#include "model/condenser.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/plant_host.h"
#include "model/turbine_curves.h"

namespace corvale {
namespace {

// Design inputs, with the curves of power `power` evaluated and the
// condenser inlet at the intake temperature, as a pass begins.
PlantState plant_at_power(float power) {
  PlantState s;
  // This host is dropped on return, so the step counts in the tests leave out the set-up.
  CountingHost host;
  reset_design_parameters(s, builtin_plant, host);
  load_curve_constants(s, builtin_plant, host);
  // Set after the reset and before the curves, so that the curves, heat rejection included, are
  // those of this power.
  s.power_level = power;
  evaluate_turbine_curves(s, host);
  s.cond_inlet_f = s.intake_temp_f;
  return s;
}

TEST(CondenserFunctions, QuarticsGiveTheTabulatedValues) {
  struct Case {
    float t_f, hei_fw, saturation_inhg;
  };
  // The 0 in each row fills the column this loop does not read.
  const Case hei_cases[] = {{29, 0.6422202f, 0}, {48, 0.81953716f, 0}, {75, 1.018124f, 0}, {100, 1.0988554f, 0}};
  for (const Case& c : hei_cases) {
    SCOPED_TRACE(testing::Message() << "HEI factor at " << c.t_f << " F");
    EXPECT_EQ(stored(hei_temperature_factor(c.t_f)), Single(c.hei_fw));
  }
  const Case saturation_cases[] = {{80, 0, 1.0343436f}, {90, 0, 1.4231582f}, {100, 0, 1.9336969f}, {120, 0, 3.448272f}};
  for (const Case& c : saturation_cases) {
    SCOPED_TRACE(testing::Message() << "saturation pressure at " << c.t_f << " F");
    EXPECT_EQ(stored(saturation_pressure_inhg(c.t_f)), Single(c.saturation_inhg));
  }
}

TEST(Condenser, EffectivenessFollowsCleanliness) {
  struct Case {
    float cleanliness, ntu, effectiveness;
  };
  // The ntu is proportional to cleanliness, and effectiveness is 1 - 1/e^ntu: 1.06498 * 0.6 / 0.95
  // = 0.67262, which gives 0.48963.
  const Case cases[] = {
      {0.95f, 1.0649754f, 0.65526366f},
      {0.6f, 0.67261606f, 0.48962834f},
      {0.4f, 0.44841072f, 0.36135766f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cleanliness " << c.cleanliness);
    PlantState s = plant_at_power(1.0f);
    s.cleanliness = c.cleanliness;
    CountingHost host;
    update_effectiveness(s, host);
    EXPECT_EQ(s.hei_fw, Single(0.81953716f));
    EXPECT_EQ(s.ntu, Single(c.ntu));
    EXPECT_EQ(s.effectiveness, Single(c.effectiveness));
    EXPECT_EQ(host.steps, 3);
  }
}

TEST(Condenser, DesignPointGivesTheDesignBackpressureAndCorrection) {
  PlantState s = plant_at_power(1.0f);
  CountingHost host;
  update_effectiveness(s, host);
  update_backpressure(s, host);
  update_backpressure_correction(s, host);
  EXPECT_EQ(s.rise_f, Single(28.02326f));
  EXPECT_EQ(s.itd_f, Single(42.766388f));
  // The rise over the effectiveness is itd_f, 28.023 / 0.65526 = 42.766, and taking the rise off
  // again leaves 14.743, above the floor of 5.
  EXPECT_EQ(s.ttd_f, Single(14.743128f));
  EXPECT_EQ(s.hotwell_f, Single(92.26639f));
  EXPECT_EQ(s.backpressure, Single(1.5271697f));
  EXPECT_EQ(s.hr_corr_pct, Single(0.07780581f));
  EXPECT_EQ(s.mw_corr_pct, Single(-0.07774532f));
  EXPECT_EQ(host.steps, 3 + 8 + 2) << "the floor did not apply";
}

TEST(Condenser, TerminalDifferenceFloorRaisesOnlyTheInitialDifference) {
  PlantState s = plant_at_power(0.25f);
  EXPECT_EQ(s.heat_rej, Single(1316573952.0f));
  CountingHost host;
  update_effectiveness(s, host);
  // Drops the effectiveness steps, so the count below is that of update_backpressure alone.
  host.steps = 0;
  update_backpressure(s, host);
  EXPECT_EQ(s.rise_f, Single(8.643031f));
  // Unfloored this would be 8.643 / 0.65526 = 13.190; the floor makes it the rise plus 5, while
  // ttd_f keeps the 4.547 that triggered it.
  EXPECT_EQ(s.itd_f, Single(13.643031f));
  EXPECT_EQ(s.ttd_f, Single(4.547127f));
  EXPECT_EQ(host.steps, 9) << "the floor's assignment is a step of its own";
}

TEST(Condenser, TerminalDifferenceFloorAppliesAtExactlyFiveDegrees) {
  PlantState s = plant_at_power(1.0f);
  s.heat_rej = 489.8f;
  s.circ_gpm = 0.25f;      // rise_f exactly 4
  s.effectiveness = 4.0f / 9.0f;  // itd_f 9, ttd_f exactly 5
  CountingHost host;
  update_backpressure(s, host);
  ASSERT_EQ(s.rise_f, Single(4.0f));
  ASSERT_EQ(s.ttd_f, Single(5.0f));
  EXPECT_EQ(s.itd_f, Single(9.0f));
  // The floor assigns 4 + 5 = 9, the value already there, so only the ninth step shows that it
  // applies at equality.
  EXPECT_EQ(host.steps, 9);
}

// The correction quartic is a chain of multiply-adds. With coefficients that
// cancel the running value twice, a fused multiply-add (which skips the
// rounding of each product) gives a visibly different single; the model
// must give the result of separately rounded products.
TEST(Condenser, CorrectionQuarticRoundsEachProductSeparately) {
  const Single b = 1.5271697f;
  bool found = false;
  for (int i = 0; i < 24 && !found; ++i) {
    // A full significand, so that the products do not fit the wide format.
    const float h4 = 0.1f + 0.0371f * i;
    std::array<Single, 5> hrc{0.0f, 0.0f, 0.0f, 1.0f, h4};
    volatile Extended product;  // forces each product to be rounded alone
    Extended u = Extended(b) * hrc[4] + hrc[3];
    product = b * u;
    // The negated single nearly cancels the product, leaving just its rounding remainder, so a
    // difference in the last bits of the product becomes a large part of the result.
    hrc[2] = -static_cast<float>(product);
    const Extended r1 = product + hrc[2];
    product = b * r1;
    hrc[1] = -static_cast<float>(product);
    const Extended r2 = product + hrc[1];
    product = b * r2;
    const Extended unfused = product + hrc[0];

    Extended fused = std::fma(Extended(b), Extended(hrc[4]), Extended(hrc[3]));
    for (int k = 2; k >= 0; --k) fused = std::fma(Extended(b), fused, Extended(hrc[k]));
    // This set cannot tell the two methods apart; try the next h4.
    if (stored(fused).value() == stored(unfused).value()) continue;
    found = true;

    PlantState s;
    s.backpressure = b;
    s.hrc = hrc;
    CountingHost host;
    update_backpressure_correction(s, host);
    EXPECT_EQ(s.hr_corr_pct, stored(unfused)) << "fused would give " << stored(fused);
  }
  // Without this the test would pass without having checked anything.
  ASSERT_TRUE(found) << "no coefficient set tells fused from unfused arithmetic";
}

}  // namespace
}  // namespace corvale
