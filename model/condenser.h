// The main condenser by the HEI method: inlet-water temperature factor,
// number of transfer units and effectiveness; from a heat rejection, the
// circulating-water rise, the initial and terminal temperature differences
// (with a 5 deg F floor on the terminal difference), the saturation
// temperature, the backpressure and the percent corrections of heat rate and
// output.
//
// Units: deg F, US gpm, Btu/hr, in.Hg absolute, percent. 489.8 converts a
// flow in gpm into a heat-capacity rate in Btu/hr per deg F. These steps
// never iterate by themselves: the plant solution calls them inside its two
// iterations.
#pragma once

#include <array>

#include "model/plant_host.h"
#include "model/plant_state.h"

namespace corvale {

// HEI inlet-water temperature factor at t deg F; the store rounds it.
Extended hei_temperature_factor(Single t);

// Saturation pressure of steam at t deg F, in.Hg; the store rounds it.
Extended saturation_pressure_inhg(Single t);

// Heat-rate correction in percent at backpressure b in.Hg, the quartic with
// coefficients hrc[0..4]; the store rounds it.
Extended heat_rate_correction_pct(Single b, const std::array<Single, 5>& hrc);

// Sets hei_fw, ntu and effectiveness for cond_inlet_f, cleanliness and
// circ_gpm.
void update_effectiveness(PlantState& s, PlantHost& host);

// Sets rise_f, itd_f, ttd_f, hotwell_f and backpressure for the current
// heat_rej.
void update_backpressure(PlantState& s, PlantHost& host);

// Sets hr_corr_pct and mw_corr_pct for the current backpressure. Fails by
// division by zero when hr_corr_pct is exactly -100.
void update_backpressure_correction(PlantState& s, PlantHost& host);

}  // namespace corvale
