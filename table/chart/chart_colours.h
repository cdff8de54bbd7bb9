// The colours of a chart's curves: 8-bit sRGB, one colour per lane (a case
// of one outer value).
//
// A single outer value shows two fixed, distinct colours, the given case's
// and the changed case's; a grid shows its outer values along one
// sequential scale, so that the order of the curves reads from their
// colour. The chart's own colours (its inks: the levels, what bound the
// power, the grid and the text) are a fixed palette beside them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvale {

struct PlotColour {
  std::uint8_t red, green, blue;
};

// The colour of a curve: for a single outer value the given case's blue
// and the changed case's magenta; for a grid a colour along a sequential
// scale from the first outer value to the last, lighter for the changed
// case.
PlotColour lane_colour(std::size_t outer_index, std::size_t outer_count, bool is_changed_case);

// The chart's inks, the renderer's palette in this order; the last two
// take each curve's colour in turn, its line's and its band's.
enum class ChartInk : unsigned char {
  white,
  black,
  grid_grey,
  header_grey,
  bp_level_1,
  bp_level_2,
  bp_level_3,
  bp_shade_1,
  bp_shade_2,
  bp_shade_3,
  bound_bp,
  bound_rise,
  bound_outlet,
  stopped_not_converged,
  stopped_unable_to_compute,
  shutdown,
  curve,
  curve_band,
};
inline constexpr std::size_t chart_ink_count = 18;

// How opaque a fitted input's band is over its curve's panel.
inline constexpr double band_alpha = 0.25;

struct InkColour {
  PlotColour rgb;
  double alpha;  // 1 for opaque
};

// An ink's colour; a curve's inks are black until a curve's colour is set.
InkColour ink_colour(ChartInk ink);

}  // namespace corvale
