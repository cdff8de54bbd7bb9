// A study's layout as the run builds it, and points as its solvers leave
// them, for the tests of what reads them (the chart, the statuses, the
// totals).
#pragma once

#include "table/study/fit_result.h"
#include "table/study/power_search.h"
#include "table/study/solver_chain.h"
#include "table/study/table_columns.h"

namespace corvale::test {

// The columns of `request`'s study, its chart's figures resolved.
inline TableLayout study_layout(TableRequest& request, const Series* series = nullptr) {
  const PlantState start = table_start_state(request);
  const SolverChain chain(request, start);
  TableLayout layout = chain.layout(request, series);
  resolve_plot_figures(request, layout, chain.absent_figures());
  return layout;
}

inline SolvedPoint solved(const TableRow& row) { return SolvedPoint{row, {}, {}}; }

// The row solved at the power `search` found.
inline SolvedPoint at_power(const TableRow& row, const PowerSearch& search) {
  SolvedPoint point = solved(row);
  note_search(point.row, search);
  point.results.set(search);
  return point;
}

// The row of inputs fitted as `fit` says: no solution when not met.
inline SolvedPoint with_fit(const TableRow& row, const FitResult& fit) {
  SolvedPoint point = solved(row);
  point.row.has_no_solution = !fit.is_met();
  point.results.set(fit);
  return point;
}

}  // namespace corvale::test
