#include "table/point_solver.h"

#include <algorithm>
#include <array>
#include <string>

namespace corvale {
namespace {

// Most inputs a changed point sets: each input once as the point's own,
// once as changed.
constexpr std::size_t most_changed_point_inputs = 2 * std::size(operator_input_table);

constexpr const OperatorInput& power_input = operator_input_named("power_level");

}  // namespace

void MaxPowerSolver::add_columns(TableLayout& layout) const { add_max_power_columns(layout, false); }

void MaxPowerSolver::solve(const StudyPoint& point, SolvedPoint& solved) const {
  const PowerSearch found = searcher_.find(point.inputs);
  // The row at the power found: the point's inputs, then the power over them.
  std::array<InputSetting, std::size(operator_input_table) + 1> inputs;
  const auto end = std::copy(point.inputs.begin(), point.inputs.end(), inputs.begin());
  *end = InputSetting{&power_input, found.max_power_level};
  solved.given = solve_point(searcher_.start(), std::span(inputs.begin(), end + 1));
  solved.given.power = found;
}

void ChangedSolver::add_columns(TableLayout& layout) const {
  const std::size_t first = layout.columns.size();
  base_.add_columns(layout);
  const std::size_t base_end = layout.columns.size();
  add_changed_columns(layout, changes_);
  // The changed case's own value of each column its solver adds.
  for (std::size_t i = first; i < base_end; ++i) add_changed_counterpart(layout, layout.columns[i]);
}

void ChangedSolver::check(const StudyPoint& point, const PointSource& source) const {
  base_.check(point, source);
  // Each change on its own, so that the message names its input's place,
  // found only when there is a message to give.
  std::vector<InputSetting> changed;
  for (const InputChange& change : changes_) {
    try {
      changed_inputs(start_, point.inputs, std::span(&change, 1), {}, changed);
    } catch (const TableUsageError&) {
      changed_inputs(start_, point.inputs, std::span(&change, 1), source.place(point, *change.input), changed);
    }
  }
}

void ChangedSolver::solve(const StudyPoint& point, SolvedPoint& solved) const {
  base_.solve(point, solved);
  changed_inputs(start_, point.inputs, changes_, {}, solved.changed_inputs);
  // The changed point: its own inputs, then the changed ones over them.
  std::array<InputSetting, most_changed_point_inputs> inputs;
  const auto end = std::copy(solved.changed_inputs.begin(), solved.changed_inputs.end(),
                             std::copy(point.inputs.begin(), point.inputs.end(), inputs.begin()));
  StudyPoint changed_point = point;
  changed_point.inputs = std::span(inputs.begin(), end);
  SolvedPoint changed;
  base_.solve(changed_point, changed);
  solved.changed = changed.given;
  solved.has_changed = true;
}

}  // namespace corvale
