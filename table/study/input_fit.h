// Inputs fitted to targets (--solve): the values of one or two inputs at
// which their figures meet the targets on a point, searched together, and
// how far each moves when its reading may be off (--uncertainty).
//
// One fit is one search (target_search.h) over its range. Two are solved
// in turns: each input searched with the other held at its latest value,
// until a pass at both values meets both targets; the first turn searches
// the whole ranges, the later ones near the values found and, failing
// that, the whole ranges again. The condenser's flow moves the rise more
// than anything else, its cleanliness the backpressure, so the turns
// settle in a few. Where they do not (a held value far from the answer,
// say), the pair's ranges are searched as a whole: the first input's
// range searched for its target with the second fitted to its own at
// every value tried, so that no claim of no solution rests on a value
// held. Every figure is the row's: a pass from the study's start with the
// point's inputs and the values tried, read as a row is.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/plant_state.h"
#include "table/study/table_request.h"
#include "model/figures.h"
#include "table/study/fit_result.h"
#include "table/study/target_search.h"

namespace corvale {

// The status of a point whose fits were not met: "no solution: target
// above range", "no solution: target below range", "no solution: figure
// jumps over target", "no solution: not converged"; of two fits, with the
// figure whose target it is after it ("no solution: target above range
// (backpressure)").
std::string fit_status_text(const FitResult& fit);

// The fits of `fits` at the point that sets `inputs` on top of `start`,
// with each fit's target in `targets`.
FitResult fit_inputs(const PlantState& start, std::span<const InputSetting> inputs, std::span<const InputFit> fits,
                     std::span<const double> targets);

// --uncertainty: the band of each fit of a met `fit` that has one, from
// the fits again with that fit's target less and plus its uncertainty
// (the other targets held). A band holds its fit and the values at both
// shifted targets; a shifted target beyond the range gives the range's
// end nearer it (the whole range where both ends give the same figure).
// Where a shifted target's fit fails otherwise, the band is not known.
void add_fit_bands(const PlantState& start, std::span<const InputSetting> inputs, std::span<const InputFit> fits,
                   std::span<const double> targets, FitResult& fit);

}  // namespace corvale
