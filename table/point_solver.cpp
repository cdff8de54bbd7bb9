#include "table/point_solver.h"

#include <string>

namespace corvale {
namespace {

// The changed case's inputs at a point, or the error naming `where`.
std::vector<InputSetting> changed_at(const PlantState& start, std::span<const InputSetting> point,
                                     std::span<const InputChange> changes, std::string_view where) {
  PlantState s = start;
  apply_inputs(s, point);
  return changed_inputs(s, changes, where);
}

}  // namespace

void ChangedSolver::add_columns(TableLayout& layout) const {
  base_.add_columns(layout);
  add_changed_columns(layout, changes_);
}

void ChangedSolver::check(const StudyPoint& point, const PointSource& source) const {
  base_.check(point, source);
  // Each change on its own, so that the message names its input's place.
  for (const InputChange& change : changes_)
    (void)changed_at(start_, point.inputs, std::span(&change, 1), source.place(point, *change.input));
}

void ChangedSolver::solve(const StudyPoint& point, SolvedPoint& solved) const {
  base_.solve(point, solved);
  solved.changed_inputs = changed_at(start_, point.inputs, changes_, {});
  // The changed point: its own inputs, then the changed ones over them.
  std::vector<InputSetting> inputs(point.inputs.begin(), point.inputs.end());
  inputs.insert(inputs.end(), solved.changed_inputs.begin(), solved.changed_inputs.end());
  StudyPoint changed_point = point;
  changed_point.inputs = inputs;
  SolvedPoint changed;
  base_.solve(changed_point, changed);
  solved.changed = changed.given;
  solved.has_changed = true;
}

}  // namespace corvale
