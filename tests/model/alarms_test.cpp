#include "model/alarms.h"

#include <gtest/gtest.h>


#include "model/plant_host.h"

namespace corvale {
namespace {

// A plant well inside every limit, with the levels given.
PlantState plant_with_levels(float bp_alarm, float dt_alarm, float temp_alarm) {
  PlantState s;
  s.backpressure = 1.5f;
  s.cond_dt_f = 28;
  s.cond_out_f = 76;
  s.bp_alarm = bp_alarm;
  s.dt_alarm = dt_alarm;
  s.temp_alarm = temp_alarm;
  return s;
}

TEST(Alarms, BackpressureLevelsAreGradedAfreshAtEachLimit) {
  struct Case {
    float backpressure;
    float level;
  };
  const Case cases[] = {
      {2.4999998f, 0},
      {2.5f, 0},  // at the recommended value, not above it
      {2.5000002f, 1},
      {3.0f, 1},
      {3.81f, 1},
      {3.8100002f, 2},  // the next single above 3.81
      {7.0f, 2},
      {7.0000005f, 3},
      {1e30f, 3},
  };
  for (const float previous : {0.0f, 3.0f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "backpressure " << Single(c.backpressure) << " after level " << previous);
      PlantState s = plant_with_levels(previous, 0, 0);
      s.backpressure = c.backpressure;
      CountingHost host;
      evaluate_alarms(s, host);
      EXPECT_EQ(s.bp_alarm, Single(c.level));
    }
  }
}

TEST(Alarms, PermitLimitsOnTheCondenserWater) {
  struct Case {
    float cond_out_f, cond_dt_f;
    float dt_alarm, temp_alarm;
  };
  const Case cases[] = {
      {75.0f, 30.0f, 1, 0},  // at 75 F the rise limit is 30 F
      {75.0f, 29.999998f, 0, 0},
      {74.9f, 31.9f, 0, 0},  // below 75 F it is 32 F
      {74.9f, 32.0f, 1, 0},
      {102.0f, 20.0f, 0, 0},
      {102.01f, 20.0f, 0, 1},
      {110.0f, 35.0f, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "outlet " << Single(c.cond_out_f) << " rise " << Single(c.cond_dt_f));
    // Start from the opposite results, so each is shown to be assigned.
    PlantState s = plant_with_levels(0, 1 - c.dt_alarm, 1 - c.temp_alarm);
    s.cond_out_f = c.cond_out_f;
    s.cond_dt_f = c.cond_dt_f;
    CountingHost host;
    evaluate_alarms(s, host);
    EXPECT_EQ(s.dt_alarm, Single(c.dt_alarm));
    EXPECT_EQ(s.temp_alarm, Single(c.temp_alarm));
  }
}

TEST(Alarms, DesignResetClearsOnlyTheBackpressureLevel) {
  PlantState s = plant_with_levels(3, 1, 1);
  CountingHost host;
  reset_design_parameters(s, builtin_plant, host);
  EXPECT_EQ(s.bp_alarm, Single(0.0f));
  EXPECT_EQ(s.dt_alarm, Single(1.0f));
  EXPECT_EQ(s.temp_alarm, Single(1.0f));
  s.cond_dt_f = 28;
  s.cond_out_f = 76;
  evaluate_alarms(s, host);
  EXPECT_EQ(s.dt_alarm, Single(0.0f)) << "the next evaluation sets them again";
  EXPECT_EQ(s.temp_alarm, Single(0.0f));
}

}  // namespace
}  // namespace corvale
