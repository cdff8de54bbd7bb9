// The plant as start-up leaves it: design inputs, constants and curves
// loaded, no pass solved yet; and as the simulator holds it after its
// first pass, the design baseline captured.
#pragma once

#include "model/plant_host.h"
#include "model/plant_pass.h"
#include "model/plant_state.h"

namespace corvale {

inline PlantState design_plant() {
  PlantState s;
  CountingHost host;
  reset_design_parameters(s, builtin_plant, host);
  load_curve_constants(s, builtin_plant, host);
  return s;
}

inline PlantState plant_after_first_pass() {
  PlantState s = design_plant();
  CountingHost host;
  NoDisplay display;
  run_plant_pass(s, host, display);
  return s;
}

}  // namespace corvale
