/*
 * Computes a chart page's boxes from three counts. The heights are summed first, then the panels
 * are placed downwards from the header while the strip and legend stand on the footer, so a
 * changed height moves all that lies above it.
 */
#include "table/chart/chart_layout.h"

#include <algorithm>

namespace corvale {
namespace {

constexpr double page_width_units = 1000;
constexpr double plot_left = 104;  // room for the y tick labels and title
constexpr double plot_right = 740;
constexpr double legend_left = 762;
constexpr double legend_right = 992;
constexpr double header_height = 94;  // a title and four lines
constexpr std::size_t header_least_lines = 4;
constexpr double panel_height = 210;
constexpr double panel_gap = 14;
constexpr double strip_most_height = 112;
constexpr double footer_height = 60;  // x tick labels and title

}  // namespace

PlotLayout plot_layout(std::size_t figure_count, std::size_t lane_count, std::size_t header_lines) {
  // Taking the larger count first keeps the unsigned subtraction from wrapping: 2 lines give 0
  // beyond, 6 give 2 and a header of 94 + 32 = 126.
  double lines_beyond = static_cast<double>(std::max(header_lines, header_least_lines) - header_least_lines);
  double header = header_height + lines_beyond * header_line_pitch;
  // No lanes still get one lane's height, 3 get 42, and from 8 on the strip stays at 112.
  double strip_height = std::clamp(static_cast<double>(lane_count) * strip_lane_height, strip_lane_height,
                                   strip_most_height);
  double n = static_cast<double>(figure_count);
  PlotLayout layout;
  layout.page_width = page_width_units;
  layout.page_height = header + n * (panel_height + panel_gap) + strip_height + footer_height;
  double top = layout.page_height - header;
  layout.header = {plot_left, top, legend_right, layout.page_height};
  for (std::size_t i = 0; i < figure_count; ++i) {
    layout.panels.push_back({plot_left, top - panel_height, plot_right, top});
    // The gap also follows the last panel, whose foot thus lies 14 units above the strip.
    top -= panel_height + panel_gap;
  }
  layout.strip = {plot_left, footer_height, plot_right, footer_height + strip_height};
  layout.legend = {legend_left, footer_height, legend_right, layout.page_height - header};
  return layout;
}

}  // namespace corvale
