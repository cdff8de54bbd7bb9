// The status of a row: empty, or its conditions joined by "; ": "Unable to
// compute", "not converged", "tripped", "beyond fit", then those its
// solvers add ("limits not met"); a row its solvers could not solve (no
// solution) has their status alone.
#pragma once

#include <string>

#include "table/study/table_columns.h"

namespace corvale {

// The status text of a case as `layout`'s solvers declare its conditions.
std::string row_status(const TableLayout& layout, const SolvedPoint& point);

}  // namespace corvale
