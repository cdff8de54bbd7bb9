// The plant as start-up leaves it: design inputs, constants and curves
// loaded, no pass solved yet.
#pragma once

#include "model/plant_host.h"
#include "model/plant_state.h"

namespace corvale {

inline PlantState design_plant() {
  PlantState s;
  CountingHost host;
  reset_design_parameters(s, host);
  load_curve_constants(s, host);
  return s;
}

}  // namespace corvale
