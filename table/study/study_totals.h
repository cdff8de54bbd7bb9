// The totals of a study over time: a series' rows weighed by their hours.
//
// Each row adds its hours. A row that could be computed also adds its
// energy (the gross output as the screen shows it, 0 in a trip, times its
// hours), its value and its gain or loss (per day, / 24 x hours), the hours
// it spends at backpressure levels 1, 2 and 3 (the trip), over the two
// discharge-permit limits and beyond the curves' fitted range, and counts
// itself when it did not converge; a row that failed adds its hours and
// counts itself as failed, nothing else. A row solved at its highest power
// within the limits (--max-power) also adds what the limits cost: its hours
// when it is derated, the output lost (lost_mwe) times its hours and its
// price (or, where the pass at its own power failed or did not converge,
// its hours to those of a loss unknown), its hours to each limit that binds
// it; a row that meets the limits at no power is a shutdown: it adds its
// hours, no energy and no value, a gain or loss of no output against the
// baseline, its output at its own power as lost, and nothing else. A row
// whose fitted
// inputs met no target (--solve) adds its hours and counts itself as
// unsolved, nothing else. Sums are in double
// precision over the stored singles, in row order.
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

#include "table/study/table_point.h"

namespace corvale {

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
  // --max-power: what the limits cost.
  double hours_derated = 0;         // h at a power below the point's own
  double hours_limits_not_met = 0;  // h of shutdown: no power keeps within the limits
  double mwh_lost_to_limits = 0;    // MWh the limits take, a shutdown's whole output
  double value_lost_usd = 0;        // $ of that energy, at each row's price
  double hours_loss_unknown = 0;    // h whose loss is unknown: the pass at the point's own power failed or did not converge
  double hours_bound_bp = 0;        // h bound by the backpressure limit
  double hours_bound_rise = 0;      // h bound by the condenser-rise limit
  double hours_bound_outlet = 0;    // h bound by the outlet-temperature limit
  bool has_max_power = false;       // rows were solved at their highest power: the totals above are printed
  // --solve: the rows whose targets no values met, which add nothing else.
  double rows_unsolved = 0;         // rows
  double hours_unsolved = 0;        // h
  bool has_fits = false;            // rows had inputs fitted: the two above are printed
};

// One total: its CSV name and field; a count prints as a whole number.
// The totals printed for every study, and those only of a study at the
// highest power or with fitted inputs.
enum class TotalGroup { every_study, max_power, fits };

struct TotalField {
  std::string_view name;
  double StudyTotals::*value;
  bool is_count;
  TotalGroup group = TotalGroup::every_study;
  bool is_printed_for(const StudyTotals& t) const {
    return group == TotalGroup::every_study || (group == TotalGroup::max_power && t.has_max_power) ||
           (group == TotalGroup::fits && t.has_fits);
  }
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
    {"hours_derated", &StudyTotals::hours_derated, false, TotalGroup::max_power},
    {"hours_limits_not_met", &StudyTotals::hours_limits_not_met, false, TotalGroup::max_power},
    {"mwh_lost_to_limits", &StudyTotals::mwh_lost_to_limits, false, TotalGroup::max_power},
    {"value_lost_usd", &StudyTotals::value_lost_usd, false, TotalGroup::max_power},
    {"hours_loss_unknown", &StudyTotals::hours_loss_unknown, false, TotalGroup::max_power},
    {"hours_bound_bp", &StudyTotals::hours_bound_bp, false, TotalGroup::max_power},
    {"hours_bound_rise", &StudyTotals::hours_bound_rise, false, TotalGroup::max_power},
    {"hours_bound_outlet", &StudyTotals::hours_bound_outlet, false, TotalGroup::max_power},
    {"rows_unsolved", &StudyTotals::rows_unsolved, true, TotalGroup::fits},
    {"hours_unsolved", &StudyTotals::hours_unsolved, false, TotalGroup::fits},
};

// Adds a row of `hours` h.
void add_row(StudyTotals& totals, const TableRow& row, double hours);

// The totals of a study with a changed case.
struct ChangedTotals {
  StudyTotals changed;                  // the changed case, over every row
  StudyTotals delta;                    // changed less given, over the rows both cases computed
  double rows_failed_given_only = 0;    // rows the given case failed and the changed did not
  double rows_failed_changed_only = 0;  // rows the changed case failed and the given did not
};

// Adds a row of `hours` h in both cases; `given` is added to `given_totals`.
void add_rows(StudyTotals& given_totals, ChangedTotals& totals, const TableRow& given, const TableRow& changed,
              double hours);

// Text: a heading line, then one line per total, ending with its line end.
// `changed` adds the changed case and the difference.
std::string totals_text(const StudyTotals& given, const ChangedTotals* changed);

// CSV: the header line and the row of values.
std::string totals_csv(const StudyTotals& given, const ChangedTotals* changed);

}  // namespace corvale
