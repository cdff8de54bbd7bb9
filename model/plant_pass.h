// One pass of the plant as both programs run it: the solution, the alarm
// grading, and the showing of the results with the trip display in it.
//
// What a pass shows is the caller's: the main screen draws itself around
// the trip display, the what-if table reads its row around it. The part
// shown before the trip display sees the model's own gross output and heat
// rate; the part after sees them as the unit shows them, 0 at backpressure
// level 3. A failing step throws Failure, and nothing after it runs.
#pragma once

#include "model/plant_host.h"
#include "model/plant_state.h"

namespace corvale {

// The two parts of what a pass shows. The plant is the one the pass
// computes, and a polling point of the host may still change it.
class PassDisplay {
 public:
  virtual void show_before_trip(const PlantState& s) = 0;
  virtual void show_after_trip(const PlantState& s) = 0;

 protected:
  ~PassDisplay() = default;
};

// A display that shows nothing.
class NoDisplay final : public PassDisplay {
 public:
  void show_before_trip(const PlantState&) override {}
  void show_after_trip(const PlantState&) override {}
};

// solve_plant, evaluate_alarms, then show_pass.
void run_plant_pass(PlantState& s, PlantHost& host, PassDisplay& display);

// The showing part of a pass for a plant already solved and graded: the
// display's first part, the trip display (zero_tripped_output), its second
// part.
void show_pass(PlantState& s, PlantHost& host, PassDisplay& display);

}  // namespace corvale
