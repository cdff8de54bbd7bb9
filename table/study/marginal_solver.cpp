/*
 * Works out each sweep point's marginal gain from its own row and the one solved just before it,
 * which previous_ carries from call to call. solve_in_order leaves the result among the point's
 * results, where the column set up by declare reads it. Points must therefore come in order, one
 * at a time.
 */
#include "table/study/marginal_solver.h"

#include <algorithm>

namespace corvale {
namespace {

// Dollars and cents per day per unit of the input; not a screen figure.
constexpr std::string_view marginal_mask = "########,.##";

}  // namespace

void MarginalSolver::declare(TableLayout& layout) const {
  const OperatorInput& inner = *sweeps_.back().input;
  TableColumn column = figure_column("marginal_per_" + std::string(inner.name), "$/day per " + std::string(inner.unit),
                                     marginal_mask, [](const TableLine& line) -> std::optional<float> {
                                       const MarginalGain* gain = line.given.results.find<MarginalGain>();
                                       return gain ? gain->per_unit : std::nullopt;
                                     });
  column.field = parse_mask(column.mask);
  // Between the screen's figures and the model's own.
  const auto is_model_figure = [](const TableColumn& c) {
    return std::any_of(std::begin(result_figures), std::end(result_figures),
                       [&](const Figure& f) { return f.is_model_value && f.name == c.csv_name; }) &&
           !c.is_row_input;
  };
  // With no model figure in the layout the search stops at the end, and the new column goes last.
  const auto at = std::find_if(layout.columns.begin(), layout.columns.end(), is_model_figure);
  layout.columns.insert(at, std::move(column));
}

void MarginalSolver::solve_in_order(const StudyPoint& point, SolvedPoint& solved) {
  const int axis = static_cast<int>(sweeps_.size()) - 1;
  MarginalGain gain;
  // At a block's first point previous_ still holds the last row of the block before, so no gain is
  // taken across the two.
  if (point.index_in_block > 0) gain.per_unit = marginal_gain(previous_, solved.row, axis);
  solved.results.set(gain);
  previous_ = solved.row;
}

}  // namespace corvale
