#include "table/study/changed_solver.h"

#include <algorithm>
#include <string>

#include "model/figures.h"
#include "table/common/result_places.h"
#include "table/study/table_point.h"

namespace corvale {
namespace {

const ChangedCase* changed_of(const TableLine& line) { return line.given.results.find<ChangedCase>(); }

// The difference of the output or its value between the changed case and
// the row as the totals' differences count it (nothing in a shutdown), as a
// single; none when either case adds nothing to the totals.
ColumnValue change_of(std::size_t place) {
  return [place](const TableLine& line) -> std::optional<float> {
    if (!line.changed) return std::nullopt;
    const std::optional<float> given = counted_output(line.given.row, place);
    const std::optional<float> changed = counted_output(line.changed->row, place);
    if (!given || !changed) return std::nullopt;
    Single change;
    change = Extended(*changed) - Extended(*given);
    return change.value();
  };
}

// The changed case's own value of a column a solver added.
TableColumn counterpart_of(TableColumn column) {
  column.csv_name.insert(0, "changed_");
  column.heading.insert(0, "Chg ");
  column.width = std::max(column.width, static_cast<int>(column.heading.size()));
  column.is_chart_figure = false;
  column.has_changed_counterpart = false;
  if (column.value)
    column.value = [read = column.value](const TableLine& line) -> std::optional<float> {
      if (!line.changed) return std::nullopt;
      return read(TableLine{*line.changed});
    };
  if (column.text)
    column.text = [read = column.text](const TableLine& line, bool is_csv) {
      if (!line.changed) return std::string();
      return read(TableLine{*line.changed}, is_csv);
    };
  return column;
}

}  // namespace

PlantState changed_start_state(const TableRequest& request, const PlantState& start) {
  TableRequest on_changed = request;
  on_changed.plant = *request.changed_plant;
  PlantState s;
  try {
    s = table_start_state(on_changed);
  } catch (const TableUsageError&) {
    throw TableUsageError("the baseline inputs cannot be computed on the changed plant (Unable to compute)");
  }
  s.baseline_mwe = start.baseline_mwe;
  s.baseline_set = start.baseline_set;
  return s;
}

void ChangedSolver::declare(TableLayout& layout) const {
  const std::size_t first = layout.columns.size();
  for (std::size_t i = 0; i < changes_.size(); ++i) {
    const OperatorInput& input = *changes_[i].input;
    layout.columns.push_back(input_column("changed_" + std::string(input.name), "Chg " + std::string(input.name),
                                          input.mask, [i](const TableLine& line) -> std::optional<float> {
                                            // None where the point has no changed case (its fit unmet, or
                                            // a fitted input changed beyond its limits).
                                            const ChangedCase* changed = changed_of(line);
                                            if (!changed || i >= changed->inputs.size()) return std::nullopt;
                                            return changed->inputs[i].value;
                                          }));
  }
  layout.columns.push_back(figure_column("changed_gross_mwe", "Chg MWE", result_figures[gross_mwe_place].mask,
                                         [](const TableLine& line) -> std::optional<float> {
                                           if (!line.changed || line.changed->row.status == PointStatus::unable_to_compute)
                                             return std::nullopt;
                                           return line.changed->row.figures[gross_mwe_place];
                                         }));
  layout.columns.push_back(
      figure_column("delta_gross_mwe", "dMWE", result_figures[gross_mwe_place].mask, change_of(gross_mwe_place)));
  layout.columns.push_back(
      figure_column("delta_value_per_day", "d$/day", result_figures[gain_loss_place].mask, change_of(value_per_day_place)));
  parse_masks(layout, first);
  // The changed case's own of the solvers' columns that have one.
  for (std::size_t i = 0; i < first; ++i)
    if (layout.columns[i].has_changed_counterpart) layout.columns.push_back(counterpart_of(layout.columns[i]));
  layout.has_changed_status = true;
  layout.changed_case = [](const SolvedPoint& point) -> const SolvedPoint* {
    const ChangedCase* changed = point.results.find<ChangedCase>();
    return changed ? &changed->solved : nullptr;
  };
}

void ChangedSolver::check(const StudyPoint& point, const PointSource& source) const {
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
  if (solved.row.has_no_solution) {
    // With no solution, no changed inputs and no changed case either: the
    // row stands for it.
    ChangedCase changed;
    changed.solved = solved;
    solved.results.set(std::move(changed));
    return;
  }
  // The point as solved: its own inputs, then those found; the changed
  // point: those, then the changed ones over them. The changed case is
  // made in its slot's room, kept from the point solved there before.
  PointInputs inputs;
  inputs.append(point.inputs);
  inputs.append(solved.found_inputs);
  ChangedCase& held = solved.results.reuse<ChangedCase>();
  held.solved.results.clear();
  held.solved.found_inputs.clear();
  try {
    changed_inputs(start_, inputs.settings(), changes_, {}, held.inputs);
  } catch (const TableUsageError&) {
    // A change of a fitted input beyond its limits: no changed case.
    held.inputs.clear();
    held.solved.row = unsolved_row(point.inputs);
    return;
  }
  inputs.append(held.inputs);
  StudyPoint changed_point = point;
  changed_point.inputs = inputs.settings();
  changed_base_.solve(changed_point, held.solved);
}

}  // namespace corvale
