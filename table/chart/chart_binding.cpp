/*
 * Turns the limit bits and the flag stored for each point into lanes, bands and their names.
 * binding_lanes scans the whole chart once to choose the lanes, and binding_band then answers for
 * one point, case and lane at a time. The two naming functions put lanes and bands into words,
 * taking the backpressure limit's name from the limits in use.
 */
#include "table/chart/chart_binding.h"

#include "table/common/status_words.h"
#include "table/study/table_columns.h"

namespace corvale {
namespace {

// The name of the lane of the stops.
constexpr std::string_view stopped_lane_name = "stopped";

// Two texts one after the other, built by appending.
std::string joined(std::string_view first, std::string_view second) {
  std::string text(first);
  text += second;
  return text;
}

// Looks at every point in every case and stops at the first hit, so one such row in either case is
// enough to give a lane to all the curves.
bool has_any(const ChartPoints& points, bool (*is_it)(const ChartPoints&, std::size_t, std::size_t)) {
  for (std::size_t point = 0; point < points.point_count(); ++point)
    for (std::size_t c = 0; c < points.cases; ++c)
      if (is_it(points, point, c)) return true;
  return false;
}

bool is_stopped(const ChartPoints& points, std::size_t point, std::size_t c) {
  return (points.binding(point, c) & (stops_not_converged | stops_unable_to_compute)) != 0;
}

// A shutdown is read from the point's flag, not from its binding bits, which is why such a row can
// fill the lanes of its limits as well.
bool is_shutdown(const ChartPoints& points, std::size_t point, std::size_t c) {
  return points.flag(point, c).is_limits_not_met();
}

}  // namespace

// The order of the pushes is the order of the lanes from the top. The first three depend on the
// request alone, the last two on the points, so the points must be complete before this is called.
std::vector<BindingLane> binding_lanes(const ChartPoints& points) {
  if (!points.has_binding_strip) return {};
  std::vector<BindingLane> lanes = {BindingLane::backpressure};
  if (points.limits.has_rise) lanes.push_back(BindingLane::rise);
  if (points.limits.has_outlet) lanes.push_back(BindingLane::outlet);
  if (has_any(points, is_stopped)) lanes.push_back(BindingLane::stopped);
  if (has_any(points, is_shutdown)) lanes.push_back(BindingLane::limits_not_met);
  return lanes;
}

// Each lane tests its own bits and ignores the rest. A row with both breaks_backpressure and
// breaks_rise therefore gives a band in each of those two lanes, and `none` in the outlet lane.
BindingBand binding_band(const ChartPoints& points, std::size_t point, std::size_t c, BindingLane lane) {
  const unsigned bits = points.binding(point, c);
  switch (lane) {
    case BindingLane::backpressure: return bits & breaks_backpressure ? BindingBand::backpressure : BindingBand::none;
    case BindingLane::rise: return bits & breaks_rise ? BindingBand::rise : BindingBand::none;
    case BindingLane::outlet: return bits & breaks_outlet ? BindingBand::outlet : BindingBand::none;
    case BindingLane::stopped:
      // A failure is named before no convergence, as the binding limit's
      // text names it.
      if (bits & stops_unable_to_compute) return BindingBand::unable_to_compute;
      return bits & stops_not_converged ? BindingBand::not_converged : BindingBand::none;
    case BindingLane::limits_not_met:
      return is_shutdown(points, point, c) ? BindingBand::limits_not_met : BindingBand::none;
  }
  return BindingBand::none;
}

// limits.backpressure is dereferenced here and in binding_band_name, so it must point to a limit.
std::string binding_lane_name(BindingLane lane, const PowerLimits& limits) {
  switch (lane) {
    case BindingLane::backpressure: return std::string(limits.backpressure->name);
    case BindingLane::rise: return std::string(rise_limit_name);
    case BindingLane::outlet: return std::string(outlet_limit_name);
    case BindingLane::stopped: return std::string(stopped_lane_name);
    case BindingLane::limits_not_met: return std::string(limits_not_met_status);
  }
  return {};
}

// An empty band has an empty name. The stopped lane has two possible bands, so the legend tells
// apart what the lane's single name doesn't.
std::string binding_band_name(BindingBand band, const PowerLimits& limits) {
  switch (band) {
    case BindingBand::none: return {};
    case BindingBand::backpressure: return joined("bound by ", limits.backpressure->name);
    case BindingBand::rise: return joined("bound by ", rise_limit_name);
    case BindingBand::outlet: return joined("bound by ", outlet_limit_name);
    case BindingBand::not_converged: return joined("next step ", not_converged_status);
    case BindingBand::unable_to_compute: return joined("next step: ", unable_to_compute_text);
    case BindingBand::limits_not_met: return joined(limits_not_met_status, ": shutdown");
  }
  return {};
}

}  // namespace corvale
