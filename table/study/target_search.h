// The value of one input at which a figure meets its target: the search
// behind --solve.
//
// The input is searched over the singles of a range [low, high]. A value
// meets the target when its pass converged and its figure lies within the
// tolerance of the target. The figure need not be monotone in the input,
// nor defined everywhere (a pass may fail or not converge), so the range is
// first sampled at evenly spaced values; every pair of neighbouring
// samples (passing over samples with no figure) whose figures lie on
// either side of the target brackets a crossing, which bisection on the
// singles narrows until a value meets the target. Of the brackets, the one
// lowest in the input is tried first: where several values meet the
// target, the search takes the lowest crossing it brackets, or else a
// sample that meets it. Where no pair brackets the target, the samples
// nearest it are refined (a figure may touch the target between two
// samples that both miss it on the same side). Where a sample's pass
// fails or does not converge, values between its neighbours are tried too.
// Where a trip or the ends of the fitted curves make the figure of short
// smooth pieces with jumps between them, bisection may end at a jump over
// the target while another piece crosses it: the search then looks on
// between the values it tried, bisecting what still brackets the target
// and halving the widest gaps next to figures no further from it than the
// largest jump seen, for a bounded number of passes.
// A target that no value meets is above the range (every figure found is
// below it, and every pass converged), below the range, jumped over (every
// pass converged, figures lie on both sides, and none meets it), or lies
// where passes fail or do not converge (the figure may cross the target
// there unseen).
#pragma once

#include <cmath>
#include <functional>
#include <optional>

namespace corvale {

enum class TargetOutcome {
  met,            // a value meets the target
  above_range,    // the target lies above every figure the range gives
  below_range,    // the target lies below every figure the range gives
  not_converged,  // no value met it, and where it might be no pass converges
  jumps_over,     // every pass converged, figures lie on either side of the target, and none meets it
};

struct TargetSearch {
  TargetOutcome outcome = TargetOutcome::not_converged;
  float value = 0;                   // met: the input's value; above or below: the end of the range nearest the target (the low end when both are as near)
  std::optional<float> figure;       // the figure at `value`, when its pass converged
  bool is_level = false;             // above or below: both ends of the range give the same figure
  int passes = 0;                    // passes the search made
};

// Whether a figure meets its target: it is known (its pass converged) and
// lies within the tolerance of the target.
inline bool meets_target(std::optional<float> figure, double target, double tolerance) {
  return figure && std::fabs(static_cast<double>(*figure) - target) <= tolerance;
}

// The figure at a value of the input, none when its pass failed or did not
// converge.
using FigureOf = std::function<std::optional<float>(float value)>;

// Evenly spaced samples of the range, its ends included.
inline constexpr int target_samples = 17;

TargetSearch search_target(float low, float high, double target, double tolerance, const FigureOf& figure_of);

}  // namespace corvale
