// How a point of a study is solved: as given, or with a changed case
// besides it; next, other solvers (the highest power within limits, inputs
// fitted to readings) that are each one more class here.
//
// A solver says which columns it adds to the table, checks every point
// before anything is printed (so that a point it cannot solve is an error,
// not half a table), and solves a point into a SolvedPoint. A point's
// solution depends on that point alone: the one state a solver keeps
// between points, the highest power's memory of answers, gives each point
// the answer its own search would, and is shared, behind its locks, by the
// threads that call solve() for many points at once (parallel_solve.h),
// each with a SolvedPoint of its own.
#pragma once

#include <span>
#include <vector>

#include "model/plant_state.h"
#include "table/study/point_source.h"
#include "table/study/power_search.h"
#include "table/study/table_output.h"
#include "table/study/table_point.h"
#include "table/study/table_request.h"

namespace corvale {

struct SolvedPoint {
  TableRow given;                            // the point as given
  bool has_changed = false;                  // a changed case was solved
  TableRow changed;                          // the changed case, when has_changed
  std::vector<InputSetting> changed_inputs;  // the changed case's inputs, one per change, when has_changed
  std::vector<InputSetting> fitted_inputs;   // --solve: the inputs fitted, at their values, when met
};

class PointSolver {
 public:
  virtual ~PointSolver() = default;
  // Appends the solver's own columns to `layout`.
  virtual void add_columns(TableLayout& layout) const = 0;
  // Whether check() looks at points at all: a study whose solvers check
  // nothing is not read through an extra time.
  virtual bool checks_points() const = 0;
  // Throws TableUsageError, naming the point's place in `source`, when the
  // point cannot be solved.
  virtual void check(const StudyPoint& point, const PointSource& source) const = 0;
  virtual void solve(const StudyPoint& point, SolvedPoint& solved) const = 0;
};

// One pass from the study's start with the point's inputs set.
class GivenSolver final : public PointSolver {
 public:
  explicit GivenSolver(const PlantState& start) : start_(start) {}
  void add_columns(TableLayout&) const override {}
  bool checks_points() const override { return false; }
  void check(const StudyPoint&, const PointSource&) const override {}
  void solve(const StudyPoint& point, SolvedPoint& solved) const override {
    solved.given = solve_point(start_, point.inputs);
  }

 private:
  const PlantState& start_;
};

// The point at the highest power within the limits: the search's answer,
// with the row solved at that power.
class MaxPowerSolver final : public PointSolver {
 public:
  MaxPowerSolver(const PlantState& start, const PowerLimits& limits) : searcher_(start, limits) {}
  void add_columns(TableLayout& layout) const override;
  bool checks_points() const override { return false; }
  void check(const StudyPoint&, const PointSource&) const override {}
  void solve(const StudyPoint& point, SolvedPoint& solved) const override;
  // The searcher, and its memory of answers, the run's threads share.
  const PowerSearcher& searcher() const { return searcher_; }

 private:
  PowerSearcher searcher_;
};

// Inputs fitted to targets: the values at which the point's figures meet
// its targets (the request's VALUEs, or the series row's columns), and the
// point solved by `forward` (as given, or at its highest power) at them.
class FitSolver final : public PointSolver {
 public:
  FitSolver(const PointSolver& forward, const PlantState& start, std::span<const InputFit> fits);
  void add_columns(TableLayout& layout) const override;
  bool checks_points() const override { return false; }
  void check(const StudyPoint&, const PointSource&) const override {}
  void solve(const StudyPoint& point, SolvedPoint& solved) const override;

 private:
  const PointSolver& forward_;
  const PlantState& start_;
  std::span<const InputFit> fits_;
  std::vector<std::size_t> target_slots_;  // each fit's place among a series row's targets; none for a VALUE
};

// `base`'s solution, and besides it the changed case: the point with each
// change added to its input (held within the key limits) or setting it,
// solved by `changed_base` (the solvers after the fits: a changed case is
// solved at the fitted values with the changes over them).
class ChangedSolver final : public PointSolver {
 public:
  ChangedSolver(const PointSolver& base, const PointSolver& changed_base, const PlantState& start,
                std::span<const InputChange> changes)
      : base_(base), changed_base_(changed_base), start_(start), changes_(changes) {}
  void add_columns(TableLayout& layout) const override;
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
