// The page of a chart: where its header, its panels, its strip (of alarm
// levels, or of what bound the power) and its legend stand.
//
// Coordinates: page units (typographic points of an SVG or a PDF; a PNG
// has one and a half pixels to the unit) from the page's bottom-left
// corner, x to the right and y up. The page is 1000 units wide; its height
// grows with the panels, with the header's lines beyond four and, up to a
// bound, with the strip's lanes. Boxes
// are the frames that PLplot's viewports are set to; the tick labels and
// axis titles lie in the margins around them. Nothing here draws, and the
// windows of the axes inside the boxes are table/chart/chart_axis.h's.
#pragma once

#include <cstddef>
#include <vector>

namespace corvale {

// The height of one lane of the strip, page units; a strip that holds
// fewer than all its lanes at this height names only its first and last
// (a strip of what bound the power names each curve's group of lanes
// instead, when the groups fit).
inline constexpr double strip_lane_height = 14;

// The distance from one line under a chart's title to the next, page
// units.
inline constexpr double header_line_pitch = 16;

struct PlotBox {
  double left, bottom, right, top;  // page units from the bottom-left corner
};

struct PlotLayout {
  double page_width;            // page units
  double page_height;           // page units
  PlotBox header;               // title and what was computed
  std::vector<PlotBox> panels;  // one per chosen figure, top first
  PlotBox strip;                // the backpressure levels, a lane per curve, or what bound the power, lanes per curve
  PlotBox legend;               // right of the panels
};

// The page of a chart with `figure_count` panels, `lane_count` lanes in
// its strip and `header_lines` lines under its title; the header holds
// four lines at least.
PlotLayout plot_layout(std::size_t figure_count, std::size_t lane_count, std::size_t header_lines = 4);

}  // namespace corvale
