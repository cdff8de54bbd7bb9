// A point as given: one pass from the study's start with its inputs set.
#pragma once

#include "model/plant_state.h"
#include "table/study/point_solver.h"

namespace corvale {

class GivenSolver final : public PointSolver {
 public:
  explicit GivenSolver(const PlantState& start) : start_(start) {}
  void solve(const StudyPoint& point, SolvedPoint& solved) const override {
    solved.row = solve_point(start_, point.inputs);
  }

 private:
  const PlantState& start_;
};

}  // namespace corvale
