// Alarm evaluation: backpressure levels and the discharge-permit limits.
#pragma once

#include "model/plant_host.h"
#include "model/plant_state.h"

namespace corvale {

void evaluate_alarms(PlantState& s, PlantHost& host);

}  // namespace corvale
