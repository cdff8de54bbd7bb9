// The highest power within the limits at a point: the search behind
// --max-power.
//
// The candidates are the reactor powers an operator's steps reach, the
// singles nearest k/1000 for whole k from 250 up, below the point's own
// power, and the point's own power on top. A candidate is judged by one
// complete pass from the study's start with the point's inputs and the
// candidate's power (power_limits.h says what keeps within the limits).
//
// The figures are not monotone in power: the iterations settle a step
// earlier or later from one power to the next, and far from design (low
// flows, high backpressures where the heat-rate correction turns over,
// recirculation) the passes jump between solutions, stop converging and
// converge again, so a power within the limits can lie above powers that
// break them. No candidate is skipped on the strength of the ones beside
// it: the search goes down from the top, and the first candidate within
// the limits is the answer. It is fast because of what it does not do per
// candidate (no row, no fit check) and because an hourly series repeats
// its conditions: each thread remembers the answers of the points it has
// searched, keyed by the exact inputs, which determine the answer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "model/plant_state.h"
#include "table/power_limits.h"
#include "table/table_point.h"
#include "table/table_request.h"

namespace corvale {

// The candidate of whole k: the single nearest k/1000.
float power_candidate(int k);

// The searches of one study: its start and limits, which must outlive it.
// find() may be called from several threads at once.
class PowerSearcher {
 public:
  PowerSearcher(const PlantState& start, const PowerLimits& limits);
  // The search at the point that sets `inputs` on top of the start.
  PowerSearch find(std::span<const InputSetting> inputs) const;
  const PlantState& start() const { return start_; }
  const PowerLimits& limits() const { return limits_; }

 private:
  const PlantState& start_;
  PowerLimits limits_;
  std::uint64_t study_;  // this study's number among the process's
};

// The same answer by judging every candidate, the definition the search is
// tested against.
PowerSearch scan_max_power(const PlantState& start, std::span<const InputSetting> inputs, const PowerLimits& limits);

// What keeps the pass at the point `s` (inputs set, not yet solved) from
// the limits: LimitBreak bits, 0 when it keeps within them. `gross_mwe`
// receives the gross output as the screen shows it (0 in a trip) when the
// pass converged.
unsigned limit_breaks(PlantState s, const PowerLimits& limits, std::optional<float>* gross_mwe = nullptr);

// The gross output the limits take from a row solved at its highest power:
// what the point makes at its own power (nothing in a trip) less what the
// row makes (nothing in a shutdown), and 0 where the row makes at least as
// much; none when the row has no search or the output at its own power is
// unknown (that pass failed or did not converge).
std::optional<float> lost_mwe(const TableRow& row);

}  // namespace corvale
