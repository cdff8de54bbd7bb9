// The totals of a study over time: a series' rows weighed by their hours.
//
// Each row adds its hours. A row that could be computed also adds its
// energy (the gross output as the screen shows it, 0 in a trip, times its
// hours), its value and its gain or loss (per day, / 24 x hours), the hours
// it spends at backpressure levels 1, 2 and 3 (the trip), over the two
// discharge-permit limits and beyond the curves' fitted range, and counts
// itself when it did not converge; a row that failed adds its hours and
// counts itself as failed, nothing else; a row with no solution (no inputs
// solve it) adds its hours and nothing else. Each solver of the study adds
// its own totals besides (point_solver.h): at the highest power within the
// limits what they cost, with inputs fitted the rows unsolved; a row that
// meets its limits at no power is a shutdown: it adds its hours, no energy
// and no value, a gain or loss of no output against the baseline, and
// nothing else of the figures. Sums are in double precision over the
// stored singles, in row order.
//
// The differences of a changed case are over the rows both cases could
// compute, and its loss over those where both losses are known.
//
// Printed as text (a name and a value per line; with a changed case three
// values: given, changed and their difference) or as CSV (one header line,
// one row; with a changed case the names again prefixed `changed_` and
// `delta_`).
#pragma once

#include <string>
#include <string_view>

#include <span>
#include <vector>

#include "table/study/solved_point.h"
#include "table/study/table_point.h"

namespace corvale {

// How a row adds to the totals.
enum class RowCount {
  counted,      // its figures are counted
  failed,       // it could not be computed: its hours only
  no_solution,  // no inputs solve it: its hours only
};

// One total of a solver: its CSV name, and whether it is a count, which
// prints as a whole number.
struct SolverTotal {
  std::string_view name;
  bool is_count = false;
};

// The totals a solver adds, as it declares them.
class SolverTotals {
 public:
  virtual ~SolverTotals() = default;
  // Its totals, in the order they print.
  virtual std::span<const SolverTotal> fields() const = 0;
  // Adds the row's part to `values` (one per field); returns whether the
  // row carries the solver's result: its totals print when any row does.
  virtual bool add(std::span<double> values, const SolvedPoint& point, RowCount count, double hours) const = 0;
  // The change over a row both cases computed: the changed case's part
  // less the given's.
  virtual void add_change(std::span<double>, const SolvedPoint& /*given*/, const SolvedPoint& /*changed*/,
                          double /*hours*/) const {}
};

// The solvers' totals of a study, in the chain's order.
using StudySolverTotals = std::span<const SolverTotals* const>;

// A solver's totals so far.
struct SolverTally {
  std::vector<double> values;  // one per field
  bool is_shown = false;       // a row carried the solver's result
};

struct StudyTotals {
  double hours = 0;               // h
  double rows = 0;                // rows read
  double mwh = 0;                 // MWh
  double value_usd = 0;           // $
  double gain_loss_usd = 0;       // $, against the baseline
  double hours_bp_1 = 0;          // h above the recommended backpressure
  double hours_bp_2 = 0;          // h above the high-backpressure alarm
  double hours_trip = 0;          // h of reactor trip
  double hours_rise_limit = 0;    // h over the condenser temperature-rise limit
  double hours_outlet_limit = 0;  // h over the outlet temperature limit
  double hours_beyond_fit = 0;    // h beyond the curves' fitted range
  double rows_not_converged = 0;  // rows
  double rows_failed = 0;         // rows
  std::vector<SolverTally> solvers;  // each solver's own, in the chain's order
};

// One total of every study: its CSV name and field; a count prints as a
// whole number.
struct TotalField {
  std::string_view name;
  double StudyTotals::*value;
  bool is_count;
};

inline constexpr TotalField total_fields[] = {
    {"hours", &StudyTotals::hours, false},
    {"rows", &StudyTotals::rows, true},
    {"mwh", &StudyTotals::mwh, false},
    {"value_usd", &StudyTotals::value_usd, false},
    {"gain_loss_usd", &StudyTotals::gain_loss_usd, false},
    {"hours_bp_1", &StudyTotals::hours_bp_1, false},
    {"hours_bp_2", &StudyTotals::hours_bp_2, false},
    {"hours_trip", &StudyTotals::hours_trip, false},
    {"hours_rise_limit", &StudyTotals::hours_rise_limit, false},
    {"hours_outlet_limit", &StudyTotals::hours_outlet_limit, false},
    {"hours_beyond_fit", &StudyTotals::hours_beyond_fit, false},
    {"rows_not_converged", &StudyTotals::rows_not_converged, true},
    {"rows_failed", &StudyTotals::rows_failed, true},
};

// Adds a row of `hours` h: its figures alone.
void add_row(StudyTotals& totals, const TableRow& row, double hours);

// Adds a point of `hours` h: its row, and each solver's part.
void add_point(StudyTotals& totals, StudySolverTotals solvers, const SolvedPoint& point, double hours);

// The totals of a study with a changed case.
struct ChangedTotals {
  StudyTotals changed;                  // the changed case, over every row
  StudyTotals delta;                    // changed less given, over the rows both cases computed
  double rows_failed_given_only = 0;    // rows the given case failed and the changed did not
  double rows_failed_changed_only = 0;  // rows the changed case failed and the given did not
};

// Adds a point of `hours` h in both cases; `given` is added to `given_totals`.
void add_points(StudyTotals& given_totals, ChangedTotals& totals, StudySolverTotals solvers, const SolvedPoint& given,
                const SolvedPoint& changed, double hours);

// Text: a heading line, then one line per total, ending with its line end.
// `changed` adds the changed case and the difference.
std::string totals_text(StudySolverTotals solvers, const StudyTotals& given, const ChangedTotals* changed);

// CSV: the header line and the row of values.
std::string totals_csv(StudySolverTotals solvers, const StudyTotals& given, const ChangedTotals* changed);

}  // namespace corvale
