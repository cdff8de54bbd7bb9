// The changed case (--change, --change-to, --change-plant, --change-set):
// besides the point as solved, the point with each change added to its
// input (held within the key limits) or setting it, solved by the solvers
// before the fits (a changed case is solved at the fitted values with the
// changes over them). With a changed plant those solvers are the changed
// plant's own, made from its start state (changed_start_state) with a
// memory of their own, so that its highest power keeps within its own
// limits; a changed plant with no changed inputs is the point solved again
// on it.
//
// Its columns: the changed case's value of each changed input (so a
// clamped change shows), its gross output and its differences from the
// row's in gross output and value per day, counted as the totals' are
// (nothing in a shutdown); the changed case's own of every column a
// solver gives one ("changed_" and "Chg " before its name and heading);
// and the changed case's status after the row's. A point with no solution
// has no changed case of its own (the row stands for it), and one whose
// change takes a fitted input beyond its limits none at all.
#pragma once

#include <span>
#include <vector>

#include "model/plant_state.h"
#include "table/study/point_solver.h"

namespace corvale {

// The changed case of a point.
struct ChangedCase {
  std::vector<InputSetting> inputs;  // the changed inputs, one per change; none when there is no changed case
  SolvedPoint solved;                // the point solved with them
};

// The start state of a changed plant's case: made from the request's
// changed plant as the study's own start is from its plant (the baseline
// inputs solved on it, then the fixed inputs set), but for its gain or
// loss, measured against `start`'s baseline, the study's own: the changed
// case's gain less the given's is then the change in its output's worth.
// Throws TableUsageError when the baseline inputs cannot be computed on
// the changed plant.
PlantState changed_start_state(const TableRequest& request, const PlantState& start);

class ChangedSolver final : public PointSolver {
 public:
  // `base`: the point's solver; `changed_base`: the changed case's;
  // `start`: the changed case's start state, whose key limits hold the
  // changes.
  ChangedSolver(const PointSolver& base, const PointSolver& changed_base, const PlantState& start,
                std::span<const InputChange> changes)
      : base_(base), changed_base_(changed_base), start_(start), changes_(changes) {}
  void declare(TableLayout& layout) const override;
  // Only changed inputs have anything to check.
  bool checks_points() const override { return !changes_.empty(); }
  void check(const StudyPoint& point, const PointSource& source) const override;
  void solve(const StudyPoint& point, SolvedPoint& solved) const override;

 private:
  const PointSolver& base_;
  const PointSolver& changed_base_;
  const PlantState& start_;
  std::span<const InputChange> changes_;
};

}  // namespace corvale
