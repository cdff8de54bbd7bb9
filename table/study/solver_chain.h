// The chain of a study's solvers, built in one place from its request and
// owning them: the point as given, or at its highest power within the
// limits; its inputs fitted over that; a changed case beside it; and a
// sweep's marginal gain, in order. It owns what the solvers keep for the
// run, the highest power's memory of answers, and hands it to them. A
// changed plant has solvers of the point of its own, made from its own
// start state, with a memory of their own (its answers are not the
// given plant's), which add no columns or totals: the changed case's
// declare them.
//
// The chain is itself the study's solver: solve() solves a point by the
// last stage (which calls those before it), its results emptied first;
// solve_in_order() runs the stages that need the point before. Its
// layout is the table's own columns with every stage's declarations
// after them, in the chain's order, and its totals every stage's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/plant_state.h"
#include "table/study/point_solver.h"
#include "table/study/power_search.h"
#include "table/study/table_request.h"

namespace corvale {

struct Series;

class SolverChain final : public PointSolver {
 public:
  // The chain of `request`'s study, its points starting from `start`;
  // both must outlive it.
  SolverChain(const TableRequest& request, const PlantState& start);

  // The study's layout, for `series` (or none for a sweep).
  TableLayout layout(const TableRequest& request, const Series* series) const;
  // Every stage's totals, in the chain's order.
  StudySolverTotals solver_totals() const { return totals_; }
  // The chart figures of the solvers the study has not, with their options.
  std::vector<AbsentFigure> absent_figures() const;
  // Whether a stage solves in order, after the points are solved.
  bool solves_in_order() const override;
  // The highest power's answers, shared by the run's threads.
  const SearchMemory& search_memory() const { return memory_; }

  bool checks_points() const override;
  void check(const StudyPoint& point, const PointSource& source) const override;
  void solve(const StudyPoint& point, SolvedPoint& solved) const override;
  void solve_in_order(const StudyPoint& point, SolvedPoint& solved) override;

 private:
  template <class Solver, class... Args>
  Solver& add(Args&&... args);
  PointSolver& adopt(std::unique_ptr<PointSolver> stage);
  // The solver of a point at its inputs on `start`'s plant: as given, at
  // its highest power, or by a solver's flag; a stage of the chain, or
  // with `is_changed_plant` one of the changed plant's.
  const PointSolver& add_forward(const TableRequest& request, const PlantState& start, SearchMemory& memory,
                                 bool is_changed_plant);

  SearchMemory memory_;
  std::vector<std::unique_ptr<PointSolver>> stages_;
  std::unique_ptr<PlantState> changed_start_;  // a changed plant's start state; null: none
  SearchMemory changed_memory_;                // a changed plant's answers
  std::vector<std::unique_ptr<PointSolver>> changed_stages_;
  std::vector<const SolverTotals*> totals_;
  const PointSolver* top_ = nullptr;
  bool has_max_power_ = false;
  std::vector<std::string_view> flags_;  // the solvers' flags the request gave
};

}  // namespace corvale
