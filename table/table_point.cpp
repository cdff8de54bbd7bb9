/*
 * Prepares one plant state, then solves each table point on its own copy of that state and reduces
 * it to a row. table_start_state has to run first, because its result carries the baseline that
 * gain or loss is measured against. marginal_gain works afterwards on two finished rows.
 */
#include "table/table_point.h"

#include <cfloat>
#include <cmath>

#include "model/alarms.h"
#include "model/plant_solution.h"

namespace corvale {
namespace {

// One pass of the main loop without its drawing: false when it failed.
bool run_pass(PlantState& s, PlantHost& host) {
  try {
    solve_plant(s, host);
    evaluate_alarms(s, host);
    return true;
  } catch (const ComputeFailure&) {
    // Other exception types pass through. After a false return the state may be half updated, so
    // its figures must not be used.
    return false;
  }
}

// The seven operator inputs of `from`.
void copy_operator_inputs(const PlantState& from, PlantState& to) {
  for (const OperatorInput& input : operator_inputs()) to.*input.field = from.*input.field;
}

}  // namespace

void apply_inputs(PlantState& s, std::span<const InputSetting> settings) {
  for (const InputSetting& setting : settings) s.*setting.input->field = Single(setting.value);
}

PlantState table_start_state(const TableRequest& request) {
  SilentHost host;
  PlantState s{};
  reset_design_parameters(s, host);
  load_curve_constants(s, host);
  const PlantState design = s;
  apply_inputs(s, request.baseline_inputs);
  if (!run_pass(s, host)) throw TableUsageError("the baseline inputs cannot be computed (Unable to compute)");
  if (s.not_converged == 1) throw TableUsageError("the solution at the baseline inputs does not converge");
  zero_tripped_output(s, host);
  // The pass captured its corrected output already; given inputs are
  // captured again after the drawing, as the operator's Alt-1 would.
  if (!request.baseline_inputs.empty()) capture_baseline(s, host);
  // Puts back only the operator inputs and keeps the captured baseline; otherwise a baseline input
  // that point_inputs does not name would carry over into every point.
  copy_operator_inputs(design, s);
  apply_inputs(s, request.point_inputs);
  return s;
}

TableRow solve_point(const PlantState& start, std::span<const InputSetting> swept) {
  SilentHost host;
  PlantState s = start;
  apply_inputs(s, swept);
  TableRow row;
  // Only the first two settings fit the row; any further ones are still applied to the plant.
  for (std::size_t i = 0; i < swept.size() && i < row.swept_values.size(); ++i) row.swept_values[i] = swept[i].value;
  if (!run_pass(s, host)) {
    row.status = PointStatus::unable_to_compute;
    return row;
  }
  row.status = s.not_converged == 1 ? PointStatus::not_converged : PointStatus::settled;
  // Read before zero_tripped_output, which would otherwise lose these figures in a trip.
  row.model_gross_mwe = s.gross_mwe.value();
  row.model_heat_rate = s.heat_rej.value();
  zero_tripped_output(s, host);
  row.gross_mwe = s.gross_mwe.value();
  row.heat_rate = s.heat_rej.value();
  row.steam_flow = s.steam_flow.value();
  row.backpressure = s.backpressure.value();
  row.cond_dt_f = s.cond_dt_f.value();
  row.cond_out_f = s.cond_out_f.value();
  row.ocean_dt_f = s.ocean_dt_f.value();
  row.discharge_gpm = s.discharge_gpm.value();
  row.value_per_day = s.value_per_day.value();
  row.gain_loss_per_day = s.gain_loss_per_day.value();
  row.bp_alarm = s.bp_alarm.value();
  row.dt_alarm = s.dt_alarm.value();
  row.temp_alarm = s.temp_alarm.value();
  return row;
}

std::optional<float> marginal_gain(const TableRow& before, const TableRow& after, int axis) {
  if (before.status != PointStatus::settled || after.status != PointStatus::settled) return std::nullopt;
  Extended change = Extended(after.gain_loss_per_day) - before.gain_loss_per_day;
  // A gain going from 1200 to 1500 while the input goes from 60 to 62 gives 300 / 2 = 150. axis is
  // not range-checked and must be 0 or 1.
  Extended per_unit = change / (Extended(after.swept_values[axis]) - before.swept_values[axis]);
  // Equal swept values divide by zero and end here as empty.
  if (!std::isfinite(per_unit) || std::fabs(per_unit) > FLT_MAX) return std::nullopt;
  return static_cast<float>(per_unit);
}

}  // namespace corvale
