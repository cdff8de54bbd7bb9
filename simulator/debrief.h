// The debrief of a training session: what the session made, over the
// spans of constant inputs it was flown in, against the best the plant
// could have made within the limits over the same conditions.
//
// Every figure is the study tool's on the session's record, each span a
// row of its series solved from the study's start (design inputs, design
// baseline): the session's totals are `corvale-table --series RECORD
// --totals`; the MWh made within the limits are the rows' gross output
// times their hours, summed in row order, over the rows that keep within
// the limits the highest-power search keeps within by default (converged,
// below the high-backpressure alarm, neither permit alarm); the best is
// the changed case of `--max-power --change-to power_level=1`: at each
// span the highest power within those limits from full power down, with
// the span's other inputs. The score is the first over the second, in
// percent.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simulator/training_session.h"
#include "table/study/study_totals.h"

namespace corvale {

struct Debrief {
  StudyTotals made;                     // the session as flown
  double mwh_within_limits = 0;         // MWh of the spans within the limits
  StudyTotals best;                     // at the highest power within the limits from full power
  std::optional<double> score_percent;  // made within the limits over the best; none when the best is 0
};

Debrief debrief_of(std::span<const FlownSpan> spans, const PlantData& plant);

// The debrief as printed on standard output once the terminal is restored.
std::string debrief_text(const Debrief& debrief);

}  // namespace corvale
