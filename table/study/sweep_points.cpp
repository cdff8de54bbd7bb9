#include "table/study/sweep_points.h"

#include "table/common/decimal_text.h"

#include <cmath>
#include <string>

namespace corvale {
namespace {

// How far, in steps, a point may pass TO and still count as reaching it.
constexpr double reach_tolerance_steps = 1e-9;

[[noreturn]] void fail(const SweepRange& sweep, const std::string& why) {
  throw TableUsageError(sweep.text + ": " + why);
}

}  // namespace

long sweep_point_count(const SweepRange& sweep) {
  double steps = (sweep.to - sweep.from) / sweep.step;  // not negative: the step has the sign of TO - FROM
  long count = steps < max_table_points ? static_cast<long>(std::floor(steps + reach_tolerance_steps)) + 1
                                        : max_table_points + 1;
  if (count > max_table_points) fail(sweep, "more than " + std::to_string(max_table_points) + " points");
  return count;
}

std::vector<float> sweep_points(const SweepRange& sweep, const PlantLimits& limits) {
  const OperatorInput& input = *sweep.input;
  long count = sweep_point_count(sweep);
  std::vector<float> points;
  points.reserve(static_cast<std::size_t>(count));
  for (long k = 0; k < count; ++k) {
    double exact = sweep.from + static_cast<double>(k) * sweep.step;
    // From FLT_MAX plus half its last place on, the nearest single is infinite.
    if (std::fabs(exact) >= 0x1.ffffffp127) fail(sweep, "the point " + nine_digits(exact) + " is beyond the range of a single");
    float point = static_cast<float>(exact);
    if (!is_within_limits(limits, input, point))
      fail(sweep, "the point " + nine_digits(point) + " is outside the limits: " + std::string(input.name) +
                      " must be " + limits_text(limits, input));
    if (!points.empty() && points.back() == point)
      fail(sweep, "the step is too small: the points near " + nine_digits(point) + " are the same single");
    points.push_back(point);
  }
  return points;
}

std::vector<std::vector<float>> table_axes(std::span<const SweepRange> sweeps, const PlantLimits& limits) {
  long total = 1;
  for (const SweepRange& sweep : sweeps) total *= sweep_point_count(sweep);  // each at most a million: no overflow
  if (total > max_table_points)
    throw TableUsageError("the grid has " + std::to_string(total) + " points, more than " +
                          std::to_string(max_table_points));
  std::vector<std::vector<float>> axes;
  for (const SweepRange& sweep : sweeps) axes.push_back(sweep_points(sweep, limits));
  return axes;
}

}  // namespace corvale
