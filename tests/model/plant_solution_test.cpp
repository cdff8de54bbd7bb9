/*
 * Runs whole passes of solve_plant from the design plant and compares the state they leave with
 * fixed figures, exact to the stored single. A pass works in place on a PlantState, calls the host
 * at its polling points, can list its iteration counts in a SolveTrace and throws a Failure when
 * it cannot go on. The first pass captures the baseline that gains and losses are measured
 * against, so the tests after the first start from plant_with_design_baseline. They then change an
 * input, either before the pass or from inside step().
 */
#include "model/plant_solution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/plant_host.h"
#include "tests/model/design_plant.h"

namespace corvale {
namespace {

// Design inputs with the baseline of a first pass at design captured.
PlantState plant_with_design_baseline() {
  PlantState s = design_plant();
  CountingHost host;
  // This pass sets baseline_mwe and baseline_set, so a later pass on the returned state reports
  // its gain against 654.80 MWe and not against zero.
  solve_plant(s, host);
  return s;
}

TEST(PlantSolution, FirstPassMeasuresAgainstZeroThenCapturesTheBaseline) {
  PlantState s = design_plant();
  struct Host final : PlantHost {
    // One list takes all three screen calls, so the comparison below also checks their order.
    std::vector<std::string> screen_calls;
    void step() override {}
    void locate(int row, int col) override { screen_calls.push_back("locate " + std::to_string(row) + "," + std::to_string(col)); }
    void write_text(std::string_view text) override { screen_calls.push_back("write '" + std::string(text) + "'"); }
    void clear_screen() override { screen_calls.push_back("clear"); }
  } host;
  SolveTrace trace;
  solve_plant(s, host, &trace);

  // The value is output times price times 24 hours: 654.80493 * 54 * 24 = 848,627.2. With the
  // baseline still zero, the whole value counts as gain.
  EXPECT_EQ(s.value_per_day, Single(848627.2f));
  EXPECT_EQ(s.gain_loss_per_day, s.value_per_day);
  EXPECT_EQ(s.baseline_mwe, Single(654.80493f));
  EXPECT_EQ(s.baseline_set, Single(1.0f));
  EXPECT_EQ(host.screen_calls, (std::vector<std::string>{"locate 20,70", "write '        '", "clear"}));
  // Circulating and service flow add up to 311,000 + 10,323 = 321,323 gpm, and the design fraction
  // of 0.00001 returns 3.21323 gpm of it. That trickle is also why the condenser inlet lies
  // 0.000286 F above the 48 F intake.
  EXPECT_EQ(s.recirc_gpm, Single(3.21323f));
  EXPECT_EQ(s.change_pct, Single(0.00059604645f));
  EXPECT_EQ(s.cond_inlet_f, Single(48.000286f));
  // The trace has one entry for each recirculation step, so {1} means one such step with a single
  // heat-rejection step inside it.
  EXPECT_EQ(trace.heat_rejection_steps, std::vector<int>{1});
  EXPECT_EQ(s.not_converged, Single(0.0f));

  host.screen_calls.clear();
  solve_plant(s, host);
  EXPECT_EQ(s.gain_loss_per_day, Single(0.0f)) << "unchanged inputs, no gain or loss";
  EXPECT_TRUE(host.screen_calls.empty()) << "the baseline is captured once";
}

TEST(PlantSolution, OneInputChangedFromDesignGivesTheTabulatedPass) {
  struct Case {
    const char* name;
    std::function<void(PlantState&)> change;
    float gross_mwe, gross_heat_rate, backpressure, cond_dt_f, cond_out_f, ocean_dt_f, discharge_gpm,
        value_per_day, gain_loss_per_day;
    std::vector<int> steps;  // heat-rejection steps of each recirculation step
  };
  // Each row can be checked against itself. For intake 75 F, 635.7889 MWe * 1296 gives 823,982.4
  // per day, and less the design's 848,627.2 that is the loss of 24,644.8. Condenser outlet less
  // rise gives the inlet, 103.461 - 28.461 = 75. At recirculation 0.3 the discharge is 0.7 *
  // 321,323 = 224,926.1 gpm, and the six entries in steps stand for six recirculation steps.
  const Case cases[] = {
      {"design", [](PlantState&) {},
       654.80493f, 9936.73f, 1.5271697f, 28.03468f, 76.03468f, 27.648048f, 321319.78f, 848627.2f, 0.0f, {1}},
      {"intake 75 F", [](PlantState& s) { s.intake_temp_f = 75.0f; },
       635.7889f, 10233.931f, 3.0190473f, 28.460997f, 103.461f, 28.060669f, 321319.78f, 823982.4f, -24644.805f, {2}},
      {"intake 29 F", [](PlantState& s) { s.intake_temp_f = 29.0f; },
       654.96466f, 9934.307f, 1.0349162f, 28.031097f, 57.031097f, 27.64458f, 321319.78f, 848834.2f, 207.00879f, {1}},
      {"intake 100 F", [](PlantState& s) { s.intake_temp_f = 100.0f; },
       702.5645f, 9261.241f, 5.4359794f, 26.963968f, 126.96397f, 26.611732f, 321319.78f, 910523.6f, 61896.418f, {12}},
      {"cleanliness 0.6", [](PlantState& s) { s.cleanliness = 0.6f; },
       647.25244f, 10052.677f, 2.3858345f, 28.203995f, 76.203995f, 27.81192f, 321319.78f, 838839.2f, -9788.027f, {2}},
      {"cleanliness 0.4", [](PlantState& s) { s.cleanliness = 0.4f; },
       625.2757f, 10406.002f, 4.395513f, 28.69669f, 76.696686f, 28.288788f, 321319.78f, 810357.3f, -38269.89f, {3}},
      {"recirculation 0.3", [](PlantState& s) { s.recirc_frac = 0.3f; },
       651.5264f, 9986.732f, 2.050966f, 28.10818f, 88.350914f, 39.568604f, 224926.1f, 844378.25f, -4248.9404f,
       {1, 2, 1, 1, 1, 1}},
      {"recirculation 0.5", [](PlantState& s) { s.recirc_frac = 0.5f; },
       632.6082f, 10285.386f, 3.1824741f, 28.5323f, 105.454025f, 56.122253f, 160661.5f, 819860.25f, -28766.945f,
       {1, 2, 2, 2, 2, 2, 1, 1, 1}},
      {"power 0.25", [](PlantState& s) { s.power_level = 0.25f; },
       161.24455f, 11240.864f, 0.57714486f, 8.283964f, 56.283966f, 8.531857f, 321319.78f, 208972.94f, -639654.25f, {2}},
      {"power 1.05", [](PlantState& s) { s.power_level = 1.05f; },
       686.5122f, 9873.845f, 1.6065229f, 29.108776f, 77.10878f, 28.687637f, 321319.78f, 889719.8f, 41092.63f, {1}},
      {"circulating flow 200000", [](PlantState& s) { s.circ_gpm = 200000.0f; },
       644.7413f, 10091.831f, 2.5418603f, 43.944763f, 91.94476f, 42.57319f, 210320.89f, 835584.7f, -13042.503f, {2}},
      {"circulating flow 340000", [](PlantState& s) { s.circ_gpm = 340000.0f; },
       655.03f, 9933.315f, 1.4064186f, 25.638872f, 73.63887f, 25.354843f, 350319.5f, 848918.94f, 291.72656f, {1}},
      {"vacuum loss 1.0", [](PlantState& s) { s.vacuum_loss_inhg = 1.0f; },
       644.7055f, 10092.392f, 2.543964f, 28.261099f, 76.2611f, 27.867195f, 321319.78f, 835538.3f, -13088.856f, {2}},
      {"hotwell deviation 0", [](PlantState& s) { s.hotwell_dev_f = 0.0f; },
       654.9545f, 9934.46f, 1.457616f, 28.031324f, 76.03133f, 27.644798f, 321319.78f, 848821.06f, 193.87793f, {1}},
  };
  const PlantState baseline = plant_with_design_baseline();
  // The gain_loss_per_day column holds only against this baseline, so a wrong one stops the test
  // here and does not fail every row.
  ASSERT_EQ(baseline.baseline_mwe, Single(654.80493f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes its own copy, so no case starts from the results of the one before.
    PlantState s = baseline;
    c.change(s);
    CountingHost host;
    SolveTrace trace;
    solve_plant(s, host, &trace);
    EXPECT_EQ(s.gross_mwe, Single(c.gross_mwe));
    // By the end of a pass heat_rej holds the gross heat rate. During the iteration the same field
    // holds the heat rejection.
    EXPECT_EQ(s.heat_rej, Single(c.gross_heat_rate));
    EXPECT_EQ(s.backpressure, Single(c.backpressure));
    EXPECT_EQ(s.cond_dt_f, Single(c.cond_dt_f));
    EXPECT_EQ(s.cond_out_f, Single(c.cond_out_f));
    EXPECT_EQ(s.ocean_dt_f, Single(c.ocean_dt_f));
    EXPECT_EQ(s.discharge_gpm, Single(c.discharge_gpm));
    EXPECT_EQ(s.value_per_day, Single(c.value_per_day));
    EXPECT_EQ(s.gain_loss_per_day, Single(c.gain_loss_per_day));
    EXPECT_EQ(trace.heat_rejection_steps, c.steps);
    EXPECT_EQ(s.not_converged, Single(0.0f));
  }
}

TEST(PlantSolution, StepReadsTheInputsAsTheKeyActionAtItsPollingPointLeftThem) {
  PlantState s = plant_with_design_baseline();
  struct Host final : PlantHost {
    PlantState* plant;
    long steps = 0;
    void step() override {
      // The change arrives inside the first polling point, after solve_plant has been entered. The
      // results must still equal the "intake 75 F" row above, which a pass working on inputs
      // copied at entry would miss.
      if (++steps == 1) plant->intake_temp_f = 75.0f;  // as F6 pressed before the pass
    }
    void locate(int, int) override {}
    void write_text(std::string_view) override {}
    void clear_screen() override {}
  } host;
  // The pointer has no value until this assignment, and step() writes through it, so it must be
  // set before the pass starts.
  host.plant = &s;
  solve_plant(s, host);
  EXPECT_EQ(s.gross_mwe, Single(635.7889f));
  EXPECT_EQ(s.backpressure, Single(3.0190473f));
}

TEST(PlantSolution, HeatRejectionFallingToZeroFailsAndStopsThePass) {
  PlantState s = plant_with_design_baseline();
  s.circ_gpm = 50000.0f;
  // Keeps the state as each step found it, to show that the failing step
  // stored nothing and no step ran after it.
  struct Host final : PlantHost {
    const PlantState* plant;
    PlantState before_last_step;
    long steps = 0;
    void step() override {
      // The copy is overwritten at each polling point, so after the throw it holds the state as
      // the failing step found it.
      before_last_step = *plant;
      ++steps;
    }
    void locate(int, int) override {}
    void write_text(std::string_view) override {}
    void clear_screen() override {}
  } host;
  host.plant = &s;
  bool failed = false;
  try {
    solve_plant(s, host);
  } catch (const Failure& f) {
    failed = true;
    EXPECT_EQ(f.code, failure_division_by_zero);
  }
  ASSERT_TRUE(failed);
  // Comparing the bytes covers the fields this test does not name and also tells -0 from +0.
  EXPECT_EQ(std::memcmp(&s, &host.before_last_step, sizeof s), 0) << "the failing step stored nothing";
  // The two values together place the failure: a new, nonzero heat rejection had been stored, but
  // the old one it is compared with was already zero.
  EXPECT_EQ(s.heat_rej, Single(0.0f)) << "the heat rejection the next relative change divides by";
  EXPECT_NE(s.heat_rej_new, Single(0.0f)) << "heat_rej = heat_rej_new never ran";
}

TEST(PlantSolution, CyclingHeatRejectionEndsAtItsBoundAndSaysSo) {
  PlantState s = plant_with_design_baseline();
  s.recirc_frac = 0.7f;
  CountingHost host;
  SolveTrace trace;
  solve_plant(s, host, &trace);
  EXPECT_EQ(s.not_converged, Single(1.0f));
  // back() on an empty vector is undefined, so the test must stop here if the trace stayed empty.
  ASSERT_FALSE(trace.heat_rejection_steps.empty());
  EXPECT_EQ(trace.heat_rejection_steps.back(), heat_rejection_step_bound);
  EXPECT_EQ(s.heat_rej, stored(3415 / s.efficiency)) << "the pass still ends with the gross heat rate";

  // The same state is used again, with the leftovers of the cycling pass in it. Reaching the
  // design output shows that neither the flag nor those leftovers carry over.
  s.recirc_frac = 0.00001f;
  solve_plant(s, host);
  EXPECT_EQ(s.not_converged, Single(0.0f)) << "the next converging pass clears it";
  EXPECT_EQ(s.gross_mwe, Single(654.80493f));
}

}  // namespace
}  // namespace corvale
