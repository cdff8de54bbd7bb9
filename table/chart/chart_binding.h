// The strip of a chart at the highest power within the limits
// (--max-power): what held each row's power back, along x, in place of
// the backpressure levels (which the limits keep within their bound at
// the power found).
//
// Each curve has a group of lanes, one per kind of limit, in a fixed
// order: the backpressure limit searched within, the rise and the outlet
// limits when they are chosen, then a lane of the stops (the next step
// up's pass did not converge or failed) and one of the shutdowns (no
// power meets the limits) when some row of the chart has one. A row
// bound by two limits fills both their lanes; a shutdown fills its lane
// and the lanes of the limits that bind at the lowest power. Nothing
// here draws: the bands' inks are the display list's
// (table/chart/chart_display.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "table/chart/chart_points.h"
#include "table/study/power_limits.h"

namespace corvale {

// A lane of a curve's group.
enum class BindingLane { backpressure, rise, outlet, stopped, limits_not_met };

// What fills a lane at a row: nothing, or what bound the row there.
enum class BindingBand { none, backpressure, rise, outlet, not_converged, unable_to_compute, limits_not_met };

inline constexpr std::size_t binding_band_count = 7;

// The lanes of each curve's group, top down. Without --max-power, none.
std::vector<BindingLane> binding_lanes(const ChartPoints& points);

// What fills `lane` at a point in case `c`.
BindingBand binding_band(const ChartPoints& points, std::size_t point, std::size_t c, BindingLane lane);

// A lane's name beside the strip: the limit's name in --limits, "stopped"
// or the shutdown's status.
std::string binding_lane_name(BindingLane lane, const PowerLimits& limits);

// A band's entry in the legend.
std::string binding_band_name(BindingBand band, const PowerLimits& limits);

}  // namespace corvale
