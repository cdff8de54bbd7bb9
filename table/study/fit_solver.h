// Inputs fitted to targets (--solve): the values at which the point's
// figures meet its targets (the request's VALUEs, or the series row's
// columns), searched by input_fit.h, and the point solved by the solver
// before it (as given, or at its highest power) at them.
//
// Its columns: each fitted input's value beside the point's own inputs,
// and after the figures each residual (the figure at the values found
// less its target) and, with --uncertainty, the input's low and high
// values, at the target less and plus U; a changed case, solved at the
// values found, fits nothing of its own and has none of them. A point
// whose targets were not met has no solution: no figures, its status
// says why ("no solution: ..."), and it counts in the totals' rows and
// hours unsolved alone. The chart's title names each input and its
// figure; a fitted input with an uncertainty has a band about its curve.
#pragma once

#include <span>
#include <vector>

#include "model/plant_state.h"
#include "table/study/fit_result.h"
#include "table/study/point_solver.h"

namespace corvale {

class FitSolver final : public PointSolver {
 public:
  FitSolver(const PointSolver& forward, const PlantState& start, std::span<const InputFit> fits);
  void declare(TableLayout& layout) const override;
  const SolverTotals* totals() const override;
  void solve(const StudyPoint& point, SolvedPoint& solved) const override;

 private:
  const PointSolver& forward_;
  const PlantState& start_;
  std::span<const InputFit> fits_;
  std::vector<std::size_t> target_slots_;  // each fit's place among a series row's targets; none for a VALUE
};

}  // namespace corvale
