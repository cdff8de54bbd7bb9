// The changed case (--change, --change-to): besides the point as solved,
// the point with each change added to its input (held within the key
// limits) or setting it, solved by the solvers before the fits (a changed
// case is solved at the fitted values with the changes over them).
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

class ChangedSolver final : public PointSolver {
 public:
  // `base`: the point's solver; `changed_base`: the changed case's.
  ChangedSolver(const PointSolver& base, const PointSolver& changed_base, const PlantState& start,
                std::span<const InputChange> changes)
      : base_(base), changed_base_(changed_base), start_(start), changes_(changes) {}
  void declare(TableLayout& layout) const override;
  bool checks_points() const override { return true; }
  void check(const StudyPoint& point, const PointSource& source) const override;
  void solve(const StudyPoint& point, SolvedPoint& solved) const override;

 private:
  const PointSolver& base_;
  const PointSolver& changed_base_;
  const PlantState& start_;
  std::span<const InputChange> changes_;
};

}  // namespace corvale
