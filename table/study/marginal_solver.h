// The marginal gain of a sweep: the change of gain or loss per unit of the
// inner swept input from the point before in its block, a column between
// the screen's figures and the model's own. It needs the point before, so
// it solves in order, on the run's thread, once each point is solved.
#pragma once

#include <optional>

#include "table/study/point_solver.h"

namespace corvale {

// A point's marginal gain or loss, $/day per unit of the inner swept input;
// none for a block's first point, or where either row is not settled.
struct MarginalGain {
  std::optional<float> per_unit;
};

class MarginalSolver final : public PointSolver {
 public:
  // `sweeps`: the study's, the inner one last.
  explicit MarginalSolver(std::span<const SweepRange> sweeps) : sweeps_(sweeps) {}
  void declare(TableLayout& layout) const override;
  void solve(const StudyPoint&, SolvedPoint&) const override {}
  bool solves_in_order() const override { return true; }
  void solve_in_order(const StudyPoint& point, SolvedPoint& solved) override;

 private:
  std::span<const SweepRange> sweeps_;
  TableRow previous_;
};

}  // namespace corvale
