#include "table/study/point_solver.h"

#include <algorithm>
#include <array>
#include <string>

#include "model/figures.h"
#include "table/study/input_fit.h"

namespace corvale {
namespace {

constexpr const OperatorInput& power_input = operator_input_named("power_level");

}  // namespace

void MaxPowerSolver::add_columns(TableLayout& layout) const { add_max_power_columns(layout, false); }

void MaxPowerSolver::solve(const StudyPoint& point, SolvedPoint& solved) const {
  const PowerSearch found = searcher_.find(point.inputs);
  // The row at the power found: the point's inputs, then the power over them.
  PointInputs inputs;
  inputs.append(point.inputs);
  inputs.append(InputSetting{&power_input, found.max_power_level});
  solved.given = solve_point(searcher_.start(), inputs.settings());
  solved.given.power = found;
}

FitSolver::FitSolver(const PointSolver& forward, const PlantState& start, std::span<const InputFit> fits)
    : forward_(forward), start_(start), fits_(fits) {
  std::size_t slot = 0;
  for (const InputFit& fit : fits) target_slots_.push_back(fit.target ? 0 : slot++);
}

void FitSolver::add_columns(TableLayout& layout) const {
  forward_.add_columns(layout);
  add_fit_columns(layout, fits_);
}

void FitSolver::solve(const StudyPoint& point, SolvedPoint& solved) const {
  std::array<double, max_input_fits> targets{};
  for (std::size_t k = 0; k < fits_.size(); ++k)
    targets[k] = fits_[k].target ? *fits_[k].target : point.targets[target_slots_[k]];
  const std::span<const double> point_targets(targets.data(), fits_.size());
  FitResult fit = fit_inputs(start_, point.inputs, fits_, point_targets);
  // How far each value moves when its reading is off either way.
  add_fit_bands(start_, point.inputs, fits_, point_targets, fit);
  // The row at the values found; a point whose targets were not met has no
  // figures, only its status.
  PointInputs inputs;
  inputs.append(point.inputs);
  solved.fitted_inputs.clear();
  for (std::size_t k = 0; k < fits_.size(); ++k) {
    inputs.append(InputSetting{fits_[k].input, fit.values[k]});
    if (fit.is_met()) solved.fitted_inputs.push_back({fits_[k].input, fit.values[k]});
  }
  StudyPoint at_values = point;
  at_values.inputs = inputs.settings();
  if (fit.is_met()) {
    forward_.solve(at_values, solved);
  } else {
    solved.given = unsolved_row(point.inputs);
  }
  solved.given.fit = fit;
}

void ChangedSolver::add_columns(TableLayout& layout) const {
  base_.add_columns(layout);
  const std::size_t base_end = layout.columns.size();
  add_changed_columns(layout, changes_);
  // The changed case's own highest power, binding limit and output lost.
  for (std::size_t i = 0; i < base_end; ++i) {
    const TableColumn::Source source = layout.columns[i].source;
    if (source == TableColumn::Source::max_power_level || source == TableColumn::Source::binding_limit ||
        source == TableColumn::Source::lost_mwe)
      add_changed_counterpart(layout, layout.columns[i]);
  }
}

void ChangedSolver::check(const StudyPoint& point, const PointSource& source) const {
  base_.check(point, source);
  // Each change on its own, so that the message names its input's place,
  // found only when there is a message to give.
  std::vector<InputSetting> changed;
  for (const InputChange& change : changes_) {
    try {
      changed_inputs(start_, point.inputs, std::span(&change, 1), {}, changed);
    } catch (const TableUsageError&) {
      changed_inputs(start_, point.inputs, std::span(&change, 1), source.place(point, *change.input), changed);
    }
  }
}

void ChangedSolver::solve(const StudyPoint& point, SolvedPoint& solved) const {
  base_.solve(point, solved);
  solved.has_changed = true;
  if (!solved.given.is_fit_met()) {
    // With no fitted values, no changed inputs and no changed case either.
    solved.changed_inputs.clear();
    solved.changed = solved.given;
    return;
  }
  // The point as solved: its own inputs, then the fitted ones; the changed
  // point: those, then the changed ones over them.
  PointInputs inputs;
  inputs.append(point.inputs);
  inputs.append(solved.fitted_inputs);
  try {
    changed_inputs(start_, inputs.settings(), changes_, {}, solved.changed_inputs);
  } catch (const TableUsageError&) {
    // A change of a fitted input beyond its limits: no changed case.
    solved.changed_inputs.clear();
    solved.changed = unsolved_row(point.inputs);
    return;
  }
  inputs.append(solved.changed_inputs);
  StudyPoint changed_point = point;
  changed_point.inputs = inputs.settings();
  SolvedPoint changed;
  changed_base_.solve(changed_point, changed);
  solved.changed = changed.given;
}

}  // namespace corvale
