// How a point of a study is solved: by a chain of solvers (solver_chain.h),
// each one a class of its own file: as given, at its highest power within
// the limits, with inputs fitted to readings, with a changed case beside
// it, and the marginal gain of a sweep.
//
// A solver declares what it adds to the study: its columns (each with its
// CSV name, heading, mask and how it is read from the solver's own
// result), the conditions it adds to a row's status, the chart's strip and
// captions (declare()), and its totals (totals()). Its result lives in a
// slot of its own type beside the point's row (solved_point.h). It checks
// every point before anything is printed (so that a point it cannot solve
// is an error, not half a table), and solves a point into a SolvedPoint. A
// point's solution depends on its inputs and targets alone (never on its
// label, hours or place), so that a point that repeats another is solved
// once (point_batch.h); and on nothing else either: the one state a solver
// keeps between points, the highest power's memory of answers, is the
// run's, handed to the solver when the chain is built, and gives each
// point the answer its own search would; it is shared, behind its locks,
// by the threads that call solve() for many points at once
// (parallel_solve.h), each with a SolvedPoint of its own. A solver that
// needs the point before (the marginal) solves in order, on the run's
// thread, once the point is solved (solve_in_order()).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/plant_state.h"
#include "table/study/point_source.h"
#include "table/study/solved_point.h"
#include "table/study/study_totals.h"
#include "table/study/table_columns.h"

namespace corvale {

class PointSolver {
 public:
  virtual ~PointSolver() = default;
  // Adds the solver's columns, status conditions, chart strip and captions.
  virtual void declare(TableLayout&) const {}
  // The solver's totals; none by default.
  virtual const SolverTotals* totals() const { return nullptr; }
  // Whether check() looks at points at all: a study whose solvers check
  // nothing is not read through an extra time.
  virtual bool checks_points() const { return false; }
  // Throws TableUsageError, naming the point's place in `source`, when the
  // point cannot be solved.
  virtual void check(const StudyPoint&, const PointSource&) const {}
  virtual void solve(const StudyPoint& point, SolvedPoint& solved) const = 0;
  // Whether the solver solves in order, with the point before at hand.
  virtual bool solves_in_order() const { return false; }
  // Point by point in order, on the run's thread, once solve() is done.
  virtual void solve_in_order(const StudyPoint&, SolvedPoint&) {}
};

// A solver a flag of its own asks for (its option, declared in its file,
// solver_flags()): found at each point in place of the point as given, as
// the highest power is, and listed in the chain (solver_chain.cpp).
struct FlaggedSolver {
  SolverFlag flag;
  // The solver of `request`'s study, its points starting from `start`
  // (both outlive it).
  std::unique_ptr<PointSolver> (*make)(const TableRequest& request, const PlantState& start);
  // The CSV names of the chart figures among its columns, for the message
  // of a study that names one without the flag.
  std::vector<std::string> (*chart_figures)();
};

}  // namespace corvale
