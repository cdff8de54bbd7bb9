/*
 * Computes one table row by running a single plant pass on a copy of a prepared start state.
 * table_start_state has to run first; its result holds the captured baseline, and solve_point
 * copies it for each point, so no solve alters the start of another. The figures reach the row
 * through the pass's display callbacks rather than from the state afterwards. A failed point
 * becomes a row status, while a failed baseline or a change out of range throws TableUsageError.
 */
#include "table/study/table_point.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "model/fit_range.h"
#include "model/plant_pass.h"
#include "model/plant_solution.h"
#include "table/common/decimal_text.h"
#include "table/common/result_places.h"

namespace corvale {
namespace {

// A pass's display that writes the figures into a row: the model's own
// before the trip display, the others as the screen shows them after it.
class RowDisplay final : public PassDisplay {
 public:
  explicit RowDisplay(TableRow& row) : row_(row) {}
  void show_before_trip(const PlantState& s) override {
    read_figures(s, true);
    row_.is_beyond_fit = is_beyond_fit(s);
  }
  void show_after_trip(const PlantState& s) override { read_figures(s, false); }

 private:
  void read_figures(const PlantState& s, bool is_model_value) {
    // Each figure is written by just one of the two callbacks, chosen by its is_model_value.
    for (std::size_t i = 0; i < result_figure_count; ++i)
      if (result_figures[i].is_model_value == is_model_value) row_.figures[i] = (s.*result_figures[i].field).value();
  }
  TableRow& row_;
};

// One pass with its display: false when it failed.
bool run_pass(PlantState& s, PlantHost& host, PassDisplay& display) {
  // Only Failure means a pass that cannot be computed; any other exception goes on to the caller.
  try {
    run_plant_pass(s, host, display);
    return true;
  } catch (const Failure&) {
    return false;
  }
}

// Every input a study may set, of `from`.
void copy_operator_inputs(const PlantState& from, PlantState& to) {
  for (const OperatorInput& input : operator_inputs()) to.*input.field = from.*input.field;
}

}  // namespace

void apply_inputs(PlantState& s, std::span<const InputSetting> settings) {
  // Settings apply in order without a limit check, so of 5 then 7 for one input, 7 stays.
  for (const InputSetting& setting : settings) s.*setting.input->field = Single(setting.value);
}

PlantState table_start_state(const TableRequest& request) {
  SilentHost host;
  NoDisplay display;
  PlantState s{};
  reset_design_parameters(s, request.plant, host);
  load_curve_constants(s, request.plant, host);
  const PlantState design = s;
  apply_inputs(s, request.baseline_inputs);
  if (!run_pass(s, host, display)) throw TableUsageError("the baseline inputs cannot be computed (Unable to compute)");
  // The pass captured its corrected output already; given inputs are
  // captured again after the drawing, as the operator's Alt-1 would.
  if (!request.baseline_inputs.empty()) capture_baseline(s, host);
  // Puts the design inputs back but keeps the captured baseline; without this, the baseline inputs
  // would carry over into every point.
  copy_operator_inputs(design, s);
  apply_inputs(s, request.point_inputs);
  return s;
}

namespace {

// One pass from `s`, whose inputs are set, as a row with `shown` as its
// swept values.
TableRow solve_from(PlantState s, std::span<const InputSetting> shown) {
  SilentHost host;
  // The row starts as failed and is promoted only after the whole pass, so check the status before
  // using figures.
  TableRow row = unsolved_row(shown);
  RowDisplay display(row);
  if (!run_pass(s, host, display)) return row;
  row.status = s.not_converged == 1 ? PointStatus::not_converged : PointStatus::settled;
  return row;
}

}  // namespace

TableRow unsolved_row(std::span<const InputSetting> swept) {
  TableRow row;
  row.status = PointStatus::unable_to_compute;
  // Only the first two settings fit in the row; a third is still solved with but not recorded.
  for (std::size_t i = 0; i < swept.size() && i < row.swept_values.size(); ++i) row.swept_values[i] = swept[i].value;
  return row;
}

TableRow solve_point(const PlantState& start, std::span<const InputSetting> swept) {
  PlantState s = start;
  apply_inputs(s, swept);
  return solve_from(s, swept);
}

float value_at(const PlantState& start, std::span<const InputSetting> point, const OperatorInput& input) {
  // Searches backwards to agree with apply_inputs, and matches inputs by address, not by name.
  for (auto setting = point.rbegin(); setting != point.rend(); ++setting)
    if (setting->input == &input) return setting->value;
  return (start.*input.field).value();
}

void changed_inputs(const PlantState& start, std::span<const InputSetting> point, std::span<const InputChange> changes,
                    std::string_view where, std::vector<InputSetting>& changed) {
  // `point` must not view `changed`, which is emptied here before the point's values are read.
  changed.clear();
  for (const InputChange& c : changes) {
    if (c.is_set) {
      changed.push_back({c.input, c.delta});  // a value within the input's limits, checked when read
      continue;
    }
    Single value;
    try {
      // Each change starts from the point's own value, not from an earlier change's result.
      value = Extended(value_at(start, point, *c.input)) + Extended(c.delta);
    } catch (const Failure&) {
      throw TableUsageError(std::string(where) + ": the change takes " + std::string(c.input->name) +
                            " beyond the range of a single");
    }
    float held = held_within_key_limits(start.limits, *c.input, value.value());
    if (!is_within_limits(start.limits, *c.input, held)) {
      throw TableUsageError(std::string(where) + ": the change takes " + std::string(c.input->name) + " to " +
                            nine_digits(held) + ", which is not " + limits_text(start.limits, *c.input));
    }
    changed.push_back({c.input, held});
  }
}

std::optional<float> counted_output(const TableRow& row, std::size_t place) {
  if (row.has_no_solution) return std::nullopt;
  // Tested before the status, so a shutdown counts as 0 even if its pass failed.
  if (is_shutdown(row)) return 0.0f;
  if (row.status == PointStatus::unable_to_compute) return std::nullopt;
  return row.figures[place];
}

std::optional<float> marginal_gain(const TableRow& before, const TableRow& after, int axis) {
  if (before.status != PointStatus::settled || after.status != PointStatus::settled) return std::nullopt;
  Extended change = Extended(after.figures[gain_loss_place]) - before.figures[gain_loss_place];
  // A gain going from 100 to 130 while the input goes from 2 to 4 gives 15 per unit.
  Extended per_unit = change / (Extended(after.swept_values[axis]) - before.swept_values[axis]);
  // NaN compares false with FLT_MAX, so isfinite must catch it.
  if (!std::isfinite(per_unit) || std::fabs(per_unit) > FLT_MAX) return std::nullopt;
  return static_cast<float>(per_unit);
}

}  // namespace corvale
