// Turbine-generator performance: cubic curves in reactor power.
//
// The curves, fitted to the heat balances of the steam system, give the
// design heat rate (Btu/kWh), the uncorrected gross output and the thermal
// power (MW), the design heat rejection (Btu/hr), the five coefficients of
// the backpressure correction and the main steam flow (lbm/hr). They are
// evaluated afresh on every pass; nothing is cached, and no corrected value
// ever feeds them.
#pragma once

#include "model/plant_host.h"
#include "model/plant_state.h"

namespace corvale {

// Sets hrc[0..4], design_heat_rate, efficiency, gross_mwe, thermal_mw and
// the design heat_rej from power_level; the first work of a pass.
void evaluate_turbine_curves(PlantState& s, PlantHost& host);

// Sets steam_flow from power_level; the last step of a pass.
void evaluate_steam_flow(PlantState& s, PlantHost& host);

}  // namespace corvale
