// The text table's preamble: the series, the baseline, the change, the
// fits and the inputs that stay fixed, ending with a blank line; a chart's
// header gives the same lines.
#pragma once

#include <string>

#include "model/plant_state.h"
#include "table/study/table_request.h"

namespace corvale {

struct Series;

// How the preamble gives two fits: on its one "Fitted:" line, or each on a
// "Fitted:" line of its own (a chart's header, whose lines are not wrapped).
enum class FitLines { joined, one_each };

// One change as the preamble and a chart's legend give it: "NAME +DELTA",
// "NAME -DELTA", or for --change-to "NAME set to VALUE".
std::string change_text(const InputChange& change);

// Text only: the series, the baseline, the change, the fits and the inputs
// that stay fixed, ending with a blank line. Empty for CSV.
std::string table_preamble(const TableRequest& request, const PlantState& start, const Series* series = nullptr,
                           FitLines fit_lines = FitLines::joined);

}  // namespace corvale
