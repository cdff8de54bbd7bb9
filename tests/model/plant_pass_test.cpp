#include "model/plant_pass.h"

#include <gtest/gtest.h>

#include "model/alarms.h"
#include "model/plant_host.h"
#include "model/plant_solution.h"
#include "tests/model/design_plant.h"

namespace corvale {
namespace {

// What each part of the display saw, and after how many polling points of
// the pass it was called.
struct RecordingDisplay final : PassDisplay {
  const CountingHost& host;
  PlantState before{}, after{};
  long steps_before = -1, steps_after = -1;

  explicit RecordingDisplay(const CountingHost& h) : host(h) {}
  void show_before_trip(const PlantState& s) override {
    before = s;
    steps_before = host.steps;
  }
  void show_after_trip(const PlantState& s) override {
    after = s;
    steps_after = host.steps;
  }
};

// Design inputs with the baseline of a first pass at design captured.
PlantState plant_after_first_pass() {
  PlantState s = design_plant();
  CountingHost host;
  NoDisplay display;
  run_plant_pass(s, host, display);
  return s;
}

// The display's first part comes after every step of the solution and the
// alarm grading, its second after the trip display's steps: its test, and
// in a trip the two zeroings. Only the second part sees the zeros.
TEST(PlantPass, DisplayPartsStandAroundTheTripDisplayAfterSolutionAndAlarms) {
  struct Case {
    const char* name;
    float vacuum_loss_inhg;
    int bp_alarm;
    long trip_display_steps;
  };
  const Case cases[] = {
      {"design", 0.0f, 0, 1},
      {"an air leak of 6 in.Hg trips the reactor", 6.0f, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlantState s = plant_after_first_pass();
    s.vacuum_loss_inhg = c.vacuum_loss_inhg;
    PlantState alone = s;  // the same pass, step by step
    CountingHost alone_host;
    solve_plant(alone, alone_host);
    evaluate_alarms(alone, alone_host);
    const long solution_and_alarm_steps = alone_host.steps;

    CountingHost host;
    RecordingDisplay display(host);
    run_plant_pass(s, host, display);

    EXPECT_EQ(display.steps_before, solution_and_alarm_steps);
    EXPECT_EQ(display.steps_after, solution_and_alarm_steps + c.trip_display_steps);
    EXPECT_EQ(host.steps, display.steps_after) << "nothing follows the display";
    EXPECT_EQ(s.bp_alarm, Single(static_cast<float>(c.bp_alarm)));
    EXPECT_EQ(display.before.gross_mwe, alone.gross_mwe) << "the model's own output, also in a trip";
    EXPECT_EQ(display.before.heat_rej, alone.heat_rej);
    const bool is_tripped = c.bp_alarm == 3;
    EXPECT_EQ(display.after.gross_mwe, is_tripped ? Single(0.0f) : alone.gross_mwe);
    EXPECT_EQ(display.after.heat_rej, is_tripped ? Single(0.0f) : alone.heat_rej);
    EXPECT_EQ(display.after.value_per_day, alone.value_per_day) << "the trip display zeroes nothing else";
    EXPECT_EQ(s.gross_mwe, display.after.gross_mwe);
  }
}

TEST(PlantPass, FailingSolutionShowsNothing) {
  PlantState s = plant_after_first_pass();
  s.circ_gpm = 50000;  // too little flow: the solution fails
  CountingHost host;
  RecordingDisplay display(host);
  EXPECT_THROW(run_plant_pass(s, host, display), Failure);
  EXPECT_EQ(display.steps_before, -1);
  EXPECT_EQ(display.steps_after, -1);
}

}  // namespace
}  // namespace corvale
