// The plant solution pass, step by step in its fixed order.
//
// 3415 Btu/kWh, 100 and 24 are whole numbers; 3415000 Btu/hr per MW and
// 489.8 Btu/hr per deg F per gpm are singles.
#include "model/plant_solution.h"

#include <cmath>

#include "model/condenser.h"
#include "model/turbine_curves.h"

namespace corvale {
namespace {

bool is_within_tolerance(Single change_pct) {
  return std::fabs(Extended(change_pct)) <= convergence_tolerance_pct;
}

}  // namespace

void solve_plant(PlantState& s, PlantHost& host, SolveTrace* trace) {
  if (trace) trace->heat_rejection_steps.clear();
  host.step(); s.cond_inlet_f = s.intake_temp_f;
  evaluate_turbine_curves(s, host);
  const IterationResult recirculation = solve_inlet_temperature(s, host, trace);
  s.not_converged = recirculation.has_converged ? 0 : 1;  // bookkeeping, not a plant step
  update_economics(s, host);
  // After the economics, so the capturing pass shows its gain or loss
  // against the baseline of 0 the reset left.
  host.step(); if (s.baseline_set == 0) capture_baseline(s, host);
  host.step(); s.heat_rej = 3415 / s.efficiency;  // from here on the gross heat rate, Btu/kWh
  evaluate_steam_flow(s, host);
}

IterationResult solve_inlet_temperature(PlantState& s, PlantHost& host, SolveTrace* trace) {
  for (int step = 1;; ++step) {
    update_effectiveness(s, host);
    const IterationResult heat_rejection = solve_heat_rejection(s, host);
    if (trace) trace->heat_rejection_steps.push_back(heat_rejection.steps);
    update_discharge(s, host);
    host.step(); s.change_pct = ((s.new_inlet_f - s.cond_inlet_f) * 100) / s.cond_inlet_f;
    host.step(); s.cond_inlet_f = s.new_inlet_f;
    host.step(); if (is_within_tolerance(s.change_pct)) return {step, heat_rejection.has_converged};
    // An unsettled heat rejection gives no inlet temperature worth refining.
    if (!heat_rejection.has_converged || step == recirculation_step_bound) return {step, false};
  }
}

IterationResult solve_heat_rejection(PlantState& s, PlantHost& host) {
  for (int step = 1;; ++step) {
    update_backpressure(s, host);
    update_backpressure_correction(s, host);
    host.step(); s.efficiency = 3415 / ((s.hr_corr_pct / 100 + 1) * s.design_heat_rate);
    host.step(); s.thermal_mw_new = ((s.mw_corr_pct * s.gross_mwe) / 100 + s.gross_mwe) / s.efficiency;
    // The corrected output is formed again here, not stored.
    host.step(); s.heat_rej_new = 3415000.0f * (s.thermal_mw_new - ((s.mw_corr_pct * s.gross_mwe) / 100 + s.gross_mwe));
    host.step(); s.change_pct = ((s.heat_rej_new - s.heat_rej) * 100) / s.heat_rej;
    host.step(); s.heat_rej = s.heat_rej_new;
    host.step(); if (is_within_tolerance(s.change_pct)) return {step, true};
    if (step == heat_rejection_step_bound) return {step, false};
  }
}

void update_discharge(PlantState& s, PlantHost& host) {
  host.step(); s.cond_dt_f = s.heat_rej / (s.circ_gpm * 489.8f);
  host.step(); s.cond_out_f = s.cond_dt_f + s.cond_inlet_f;
  host.step(); s.recirc_gpm = s.recirc_frac * (s.service_gpm + s.circ_gpm);
  host.step(); s.discharge_gpm = (s.service_gpm + s.circ_gpm) - s.recirc_gpm;
  // The whole circulating flow at the outlet temperature, mixed with the
  // service water at intake temperature plus its rise.
  host.step(); s.discharge_f = (s.cond_out_f * s.circ_gpm + (s.intake_temp_f + s.service_rise_f) * s.service_gpm) / (s.service_gpm + s.circ_gpm);
  // The recirculated flow at discharge temperature, mixed with fresh intake
  // water making up the circulating flow. No guard: a recirculated flow
  // above the circulating flow gives a negative intake share.
  host.step(); s.new_inlet_f = (s.discharge_f * s.recirc_gpm + s.intake_temp_f * (s.circ_gpm - s.recirc_gpm)) / s.circ_gpm;
}

void update_economics(PlantState& s, PlantHost& host) {
  host.step(); s.ocean_dt_f = s.discharge_f - s.intake_temp_f;
  host.step(); s.gross_mwe = (s.mw_corr_pct / 100 + 1) * s.gross_mwe;
  host.step(); s.value_per_day = (s.price_per_mwh * s.gross_mwe) * 24;
  host.step(); s.gain_loss_per_day = (s.price_per_mwh * (s.gross_mwe - s.baseline_mwe)) * 24;
}

void capture_baseline(PlantState& s, PlantHost& host) {
  host.step(); s.baseline_mwe = s.gross_mwe;
  host.step(); s.baseline_set = 1;
  host.step(); host.locate(20, 70);
  host.step(); host.write_text("        ");
  host.step(); host.clear_screen();
}

}  // namespace corvale
