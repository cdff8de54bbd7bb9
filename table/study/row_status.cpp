/*
 * Builds a row's status text by joining the conditions that hold, the row's own first and then
 * those its solvers declare. An empty condition adds neither text nor separator.
 */
#include "table/study/row_status.h"

#include "table/common/result_places.h"
#include "table/common/status_words.h"

namespace corvale {

std::string row_status(const TableLayout& layout, const SolvedPoint& point) {
  std::string status;
  auto add = [&status](std::string_view condition) {
    if (condition.empty()) return;
    if (!status.empty()) status += "; ";
    status += condition;
  };
  const TableRow& row = point.row;
  if (row.has_no_solution) {
    for (const StatusRule& rule : layout.statuses)
      if (rule.whole) add(rule.whole(point));
    return status;
  }
  if (row.status == PointStatus::unable_to_compute) {
    add(unable_to_compute_text);
  } else {
    // Not exclusive: a row that did not converge, with alarm level 3, reads as both conditions
    // joined by "; ".
    if (row.status == PointStatus::not_converged) add(not_converged_status);
    if (row.figures[bp_alarm_place] == 3) add(tripped_status);
    if (row.is_beyond_fit) add(beyond_fit_status);
  }
  for (const StatusRule& rule : layout.statuses)
    if (rule.condition) add(rule.condition(point));
  return status;
}

}  // namespace corvale
