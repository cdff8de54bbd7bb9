// One solution pass of the plant model.
//
// The turbine-generator curves and the condenser are coupled by two nested
// fixed-point iterations: the inner one finds the heat rejection consistent
// with the backpressure it causes, the outer one the condenser inlet
// temperature when part of the discharge is recirculated to the intake.
// Each iteration ends when the relative change of its last step, in
// percent, is at most the tolerance, or at its step bound; the bound is
// ours, and far outside the design range (recirculation fractions near 0.7,
// circulating flows near 115000 gpm) the inner iteration never meets its
// test. The pass then goes on with the values of the last step and reports
// the fact in not_converged. Nothing is carried from one pass to the next
// but the inputs and the baseline.
#pragma once

#include <vector>

#include "model/plant_host.h"
#include "model/plant_state.h"

namespace corvale {

// An iteration ends when |change_pct| is at most this many percent.
constexpr float convergence_tolerance_pct = 0.1f;

// Steps after which an iteration ends although its test has not held.
constexpr int heat_rejection_step_bound = 1000;
constexpr int recirculation_step_bound = 1000;

// How an iteration ended.
struct IterationResult {
  int steps;           // turns of the iteration, at least 1
  bool has_converged;  // false when it ended at its bound
};

// The step counts of one pass, recorded only when a pass is given one.
struct SolveTrace {
  std::vector<int> heat_rejection_steps;  // one entry per recirculation step
};

// One complete pass: curves, both iterations, discharge, economics, the
// baseline capture while baseline_set is 0, the gross heat rate (replacing
// heat_rej) and the steam flow. Sets not_converged to 1 when an iteration
// ended at its bound, else 0. A failing step throws Failure.
void solve_plant(PlantState& s, PlantHost& host, SolveTrace* trace = nullptr);

// Makes the current gross_mwe the zero point of gain_loss_per_day and clears
// the screen.
void capture_baseline(PlantState& s, PlantHost& host);

// The recirculation iteration, carrying cond_inlet_f and heat_rej. It ends
// also after a step whose heat-rejection iteration reached its bound.
IterationResult solve_inlet_temperature(PlantState& s, PlantHost& host, SolveTrace* trace);

// The heat-rejection iteration at fixed effectiveness and inlet
// temperature, carrying heat_rej.
IterationResult solve_heat_rejection(PlantState& s, PlantHost& host);

// Sets cond_dt_f, cond_out_f, recirc_gpm, discharge_gpm, discharge_f and
// new_inlet_f for the current heat_rej and cond_inlet_f.
void update_discharge(PlantState& s, PlantHost& host);

// Sets ocean_dt_f, the corrected gross_mwe, value_per_day and
// gain_loss_per_day.
void update_economics(PlantState& s, PlantHost& host);

}  // namespace corvale
