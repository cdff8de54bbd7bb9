// Alarm evaluation: backpressure levels and the discharge-permit limits.
#pragma once

#include "model/plant_host.h"
#include "model/plant_state.h"

namespace corvale {

void evaluate_alarms(PlantState& s, PlantHost& host);

// The trip display: at backpressure level 3 the unit is shown tripped, with
// gross output and heat rate set to 0 (two steps); nothing else is zeroed,
// and the next solution pass computes both afresh.
void zero_tripped_output(PlantState& s, PlantHost& host);

}  // namespace corvale
