// One solution pass of the plant model.
#pragma once

#include "model/plant_host.h"
#include "model/plant_state.h"

namespace corvale {

void solve_plant(PlantState& s, PlantHost& host);
void capture_baseline(PlantState& s, PlantHost& host);

}  // namespace corvale
