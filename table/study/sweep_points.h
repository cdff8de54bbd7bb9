// The points of a sweep: the input values at which the table solves the
// plant.
//
// Point k is FROM + k * STEP, computed in double precision and then rounded
// to the nearest single, for k = 0, 1, 2, ... as long as the point does not
// pass TO; a point that passes TO by no more than a billionth of a step
// (rounding in the double arithmetic) still counts as reaching it. So a
// sweep from 29 to 100 by 0.5 gives exactly the singles 29, 29.5, ..., 100,
// and a sweep whose TO is not on its grid ends at the last point before TO.
// Every point must lie within the input's limits (the plant's), and neighbouring points
// must be different singles.
#pragma once

#include <span>
#include <vector>

#include "table/study/table_request.h"

namespace corvale {

// Most points a table may have: one sweep, or the product of two.
constexpr long max_table_points = 1000000;

// The number of points of a sweep; throws TableUsageError above
// max_table_points.
long sweep_point_count(const SweepRange& sweep);

// The points of a sweep, in order; throws TableUsageError for a point
// outside the input's limits or beyond the single range, or two
// neighbouring points that round to the same single.
std::vector<float> sweep_points(const SweepRange& sweep, const PlantLimits& limits);

// The points of each sweep, outer first, after checking that the whole
// table has at most max_table_points points (throws TableUsageError).
std::vector<std::vector<float>> table_axes(std::span<const SweepRange> sweeps, const PlantLimits& limits);

}  // namespace corvale
