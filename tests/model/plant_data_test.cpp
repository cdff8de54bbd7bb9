// A plant other than the built-in one: the state made from it computes and
// grades by its numbers, not the built-in ones.
#include "model/plant_data.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/alarms.h"
#include "model/fit_range.h"
#include "model/plant_pass.h"
#include "model/plant_state.h"

namespace corvale {
namespace {

// The state after the first pass at the design inputs of `plant`.
PlantState first_pass(const PlantData& plant) {
  PlantState s{};
  CountingHost host;
  NoDisplay display;
  reset_design_parameters(s, plant, host);
  load_curve_constants(s, plant, host);
  run_plant_pass(s, host, display);
  return s;
}

// ntu = k2 k1 Fw C sqrt(k4 k3 k5 k6 12 / (k7 pi circ)): each change below
// doubles it, and scaling by a power of two rounds nothing, so the changed
// ntu is exactly twice the built-in one (the design point takes one
// recirculation step, at the same inlet temperature); the effectiveness
// is then 1 - 1/e^ntu of the doubled value.
TEST(PlantData, ChangedNtuConstantDoublesTheNtuAsItsFormulaSays) {
  const struct {
    const char* name;
    float NtuConstants::*constant;
    float factor;
  } cases[] = {
      {"k1 doubled", &NtuConstants::ntu_k1, 2}, {"k2 doubled", &NtuConstants::ntu_k2, 2},
      {"k3 four times", &NtuConstants::ntu_k3, 4}, {"k6 four times", &NtuConstants::ntu_k6, 4},
      {"k7 a quarter", &NtuConstants::ntu_k7, 0.25f},
  };
  const PlantState built_in = first_pass(builtin_plant);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlantData plant;
    plant.condenser.*c.constant *= c.factor;
    const PlantState s = first_pass(plant);
    EXPECT_EQ(s.hei_fw, built_in.hei_fw);
    EXPECT_EQ(s.ntu, Single(2 * built_in.ntu.value()));
    EXPECT_EQ(s.effectiveness, stored(1 - 1 / std::exp(Extended(2 * built_in.ntu.value()))));
    EXPECT_LT(s.backpressure, built_in.backpressure) << "a better condenser holds a lower backpressure";
  }
}

// Each limit moved, and a state graded just past the moved limit where the
// built-in one is not past it.
TEST(PlantData, AlarmsGradeByTheLimitsOfThePlantTheStateWasMadeFrom) {
  const struct {
    const char* name;
    float AlarmLimits::*limit;
    float value;
    float backpressure, cond_out_f, cond_dt_f;
    Single PlantState::*alarm;
    float built_in_level, level;
  } cases[] = {
      {"recommended 2", &AlarmLimits::recommended_bp_inhg, 2, 2.1f, 76, 28, &PlantState::bp_alarm, 0, 1},
      {"alarm 3", &AlarmLimits::high_bp_inhg, 3, 3.1f, 76, 28, &PlantState::bp_alarm, 1, 2},
      {"trip 5", &AlarmLimits::trip_bp_inhg, 5, 5.1f, 76, 28, &PlantState::bp_alarm, 2, 3},
      {"outlet 100", &AlarmLimits::outlet_f, 100, 1.5f, 101, 28, &PlantState::temp_alarm, 0, 1},
      {"warm rise 25", &AlarmLimits::warm_rise_f, 25, 1.5f, 80, 26, &PlantState::dt_alarm, 0, 1},
      {"cool rise 29", &AlarmLimits::cool_rise_f, 29, 1.5f, 70, 30, &PlantState::dt_alarm, 0, 1},
      {"warm from 80", &AlarmLimits::rise_select_outlet_f, 80, 1.5f, 78, 31, &PlantState::dt_alarm, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlantData plant;
    plant.limits.alarms.*c.limit = c.value;
    const PlantData* const plants[] = {&builtin_plant, &plant};
    for (const PlantData* made_from : plants) {
      PlantState s{};
      CountingHost host;
      load_curve_constants(s, *made_from, host);
      s.backpressure = c.backpressure;
      s.cond_out_f = c.cond_out_f;
      s.cond_dt_f = c.cond_dt_f;
      evaluate_alarms(s, host);
      EXPECT_EQ(s.*c.alarm, Single(made_from == &plant ? c.level : c.built_in_level));
    }
  }
}

// At an intake of 100 F the correction has turned over by more than the
// built-in tolerance, and not by more than a wider one.
TEST(PlantData, FitCheckJudgesByThePlantsTolerance) {
  PlantData plant;
  plant.design.intake_temp_f = 100;
  const FitRange built_in = check_fit_range(first_pass(plant));
  ASSERT_TRUE(built_in.is_turned_over);
  plant.fit.tolerance_pct = built_in.peak_hr_corr_pct - built_in.hr_corr_pct + 0.01;
  EXPECT_FALSE(check_fit_range(first_pass(plant)).is_turned_over);
}

}  // namespace
}  // namespace corvale
