#include "table/chart/chart_marks.h"

namespace corvale {

std::string_view mark_of(PointFlags flags) {
  if (flags.is_unsolved()) return unsolved_mark;
  if (flags.status() == PointStatus::unable_to_compute) return failed_mark;
  if (flags.is_limits_not_met()) return limits_not_met_mark;
  if (flags.status() == PointStatus::not_converged) return not_converged_mark;
  if (flags.is_tripped()) return tripped_mark;
  if (flags.is_beyond_fit()) return beyond_fit_mark;
  return {};
}

// A window of a range of values reaches a twentieth of the range below its
// lowest, which is a twenty-second of the window.
double failed_mark_y(PlotWindow y) { return y.low + (y.high - y.low) / 44; }

}  // namespace corvale
