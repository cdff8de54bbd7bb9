/*
 * Builds a study's solvers as a row of stages, each given references to the earlier ones it works
 * over, and passes the study's calls on to them. The constructor builds from the innermost stage
 * outwards, since a later stage needs the earlier one to exist. solve() enters at top_ alone and
 * gets to the rest through those references, while the layout, the checks and the in-order pass
 * walk stages_ one by one. A changed plant's solvers stay out of that walk and are used through
 * the changed case's stage.
 */
#include "table/study/solver_chain.h"

#include <algorithm>

#include "table/study/changed_solver.h"
#include "table/study/fit_solver.h"
#include "table/study/given_solver.h"
#include "table/study/marginal_solver.h"
#include "table/study/max_power_solver.h"

namespace corvale {
namespace {

// The solvers a flag of their own asks for, in the chain's order.
const std::vector<const FlaggedSolver*>& flagged_solvers() {
  static const std::vector<const FlaggedSolver*> solvers = {};
  return solvers;
}

}  // namespace

std::span<const SolverFlag> solver_flags() {
  static const std::vector<SolverFlag> flags = [] {
    std::vector<SolverFlag> listed;
    for (const FlaggedSolver* solver : flagged_solvers()) listed.push_back(solver->flag);
    return listed;
  }();
  return flags;
}

template <class Solver, class... Args>
Solver& SolverChain::add(Args&&... args) {
  adopt(std::make_unique<Solver>(std::forward<Args>(args)...));
  // adopt puts the new stage at the back of stages_, so back() is the Solver just made and the
  // cast to its type holds.
  return static_cast<Solver&>(*stages_.back());
}

SolverChain::SolverChain(const TableRequest& request, const PlantState& start) : flags_(request.flags) {
  // The solver of a point at its inputs: as given, or at its highest power.
  const PointSolver* forward = &add_forward(request, start, memory_, false);
  has_max_power_ = request.wants_max_power;
  // The solver of the point as given, its inputs fitted first.
  const PointSolver* base = forward;
  if (request.has_fits()) base = &add<FitSolver>(*forward, start, request.fits);
  top_ = base;
  if (request.has_changed_case()) {
    const PlantState* changed_start = &start;
    const PointSolver* changed_forward = forward;
    if (request.has_changed_plant()) {
      // Kept in a member because the stages made from it take it by reference and go on using it
      // after the constructor returns.
      changed_start_ = std::make_unique<PlantState>(changed_start_state(request, start));
      changed_start = changed_start_.get();
      changed_forward = &add_forward(request, *changed_start, changed_memory_, true);
    }
    // The changed case gets the solver from before the fits, not `base`: fitted values come to it
    // through found_inputs instead of being fitted a second time.
    top_ = &add<ChangedSolver>(*base, *changed_forward, *changed_start, request.changes);
  }
  // top_ is left as it was, so solve() does not enter this stage; only the loops over stages_ come
  // to it.
  if (!request.sweeps.empty()) add<MarginalSolver>(request.sweeps);
}

const PointSolver& SolverChain::add_forward(const TableRequest& request, const PlantState& start, SearchMemory& memory,
                                            bool is_changed_plant) {
  // Both vectors hold pointers to stages on the heap, so a reference returned here stays good when
  // the vector grows.
  auto own = [&](std::unique_ptr<PointSolver> stage) -> const PointSolver& {
    if (!is_changed_plant) return adopt(std::move(stage));
    changed_stages_.push_back(std::move(stage));
    return *changed_stages_.back();
  };
  const PointSolver* forward = &own(std::make_unique<GivenSolver>(start));
  if (request.wants_max_power) forward = &own(std::make_unique<MaxPowerSolver>(start, request.limits, memory));
  for (const FlaggedSolver* solver : flagged_solvers())
    if (request.has_flag(solver->flag.name)) forward = &own(solver->make(request, start));
  return *forward;
}

PointSolver& SolverChain::adopt(std::unique_ptr<PointSolver> stage) {
  // Asked before the move, which leaves `stage` null. A stage with no totals takes no place in
  // totals_: if only the second of three stages has some, its tally is number 0, not 1.
  if (const SolverTotals* totals = stage->totals()) totals_.push_back(totals);
  stages_.push_back(std::move(stage));
  return *stages_.back();
}

TableLayout SolverChain::layout(const TableRequest& request, const Series* series) const {
  TableLayout layout = table_layout(request, series);
  for (const std::unique_ptr<PointSolver>& stage : stages_) stage->declare(layout);
  return layout;
}

std::vector<AbsentFigure> SolverChain::absent_figures() const {
  std::vector<AbsentFigure> absent;
  if (!has_max_power_)
    for (std::string& name : max_power_chart_figures()) absent.push_back({std::move(name), max_power_option});
  for (const FlaggedSolver* solver : flagged_solvers())
    if (std::find(flags_.begin(), flags_.end(), solver->flag.name) == flags_.end())
      for (std::string& name : solver->chart_figures()) absent.push_back({std::move(name), solver->flag.name});
  return absent;
}

bool SolverChain::solves_in_order() const {
  for (const std::unique_ptr<PointSolver>& stage : stages_)
    if (stage->solves_in_order()) return true;
  return false;
}

bool SolverChain::checks_points() const {
  for (const std::unique_ptr<PointSolver>& stage : stages_)
    if (stage->checks_points()) return true;
  return false;
}

void SolverChain::check(const StudyPoint& point, const PointSource& source) const {
  for (const std::unique_ptr<PointSolver>& stage : stages_)
    if (stage->checks_points()) stage->check(point, source);
}

void SolverChain::solve(const StudyPoint& point, SolvedPoint& solved) const {
  // `solved` may still hold the point solved there before; without these two calls an old result
  // or fitted input would pass for this point's.
  solved.results.clear();
  solved.found_inputs.clear();
  top_->solve(point, solved);
}

void SolverChain::solve_in_order(const StudyPoint& point, SolvedPoint& solved) {
  // Expects `solved` as solve() left it, and the points in their order, one at a time.
  for (const std::unique_ptr<PointSolver>& stage : stages_)
    if (stage->solves_in_order()) stage->solve_in_order(point, solved);
}

}  // namespace corvale
