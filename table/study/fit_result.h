#pragma once

// What the fits of a point found, as a row keeps it: the row and those who
// print or chart it need this record, not the search that fills it
// (study/input_fit.h).

#include <array>
#include <cstddef>
#include <optional>

#include "model/figures.h"
#include "table/study/table_request.h"
#include "table/study/target_search.h"

namespace corvale {

// What the fits of a point found; the row is solved at `values` when met.
struct FitResult {
  TargetOutcome outcome = TargetOutcome::met;  // met, or how the first fit that could not be met failed
  std::size_t count = 0;                       // fits, 1 or 2
  const Figure* failed_figure = nullptr;       // the figure of the fit that could not be met, when one of two
  std::array<float, max_input_fits> values{};  // each fitted input's value (the nearest end of its range when above or below it)
  std::array<std::optional<float>, max_input_fits> residuals;  // each figure at the values less its target
  std::array<std::optional<float>, max_input_fits> lows, highs;  // --uncertainty: the values at the target less and plus U
  bool is_met() const { return outcome == TargetOutcome::met; }
};

}  // namespace corvale
