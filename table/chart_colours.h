// The colours of a chart's curves: 8-bit sRGB, one colour per lane (a case
// of one outer value).
//
// A single outer value shows two fixed, distinct colours, the given case's
// and the changed case's; a grid shows its outer values along one
// sequential scale, so that the order of the curves reads from their
// colour. The colours of the levels, of what bound the power, of the grid
// and of the text are the renderer's (table/chart_renderer.cpp), not
// chosen here.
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

}  // namespace corvale
