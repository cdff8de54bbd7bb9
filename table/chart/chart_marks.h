// The marks of a chart: the glyph a row that is no sound solution is drawn
// as, instead of being joined by its curve's line, and where a row that
// has no figures stands.
//
// Glyphs are UTF-8 text, so that a chart's SVG names each mark by its
// character. A mark's place is in the units of the panel's y axis; placing
// marks that lie beyond the axis is the display list's
// (table/chart/chart_display.h), as it depends on the panel's height.
#pragma once

#include <string_view>

#include "table/chart/chart_axis.h"
#include "table/chart/chart_points.h"

namespace corvale {

// Glyphs of the marks, in UTF-8.
inline constexpr std::string_view beyond_fit_mark = "\u25CB";     // white circle
inline constexpr std::string_view not_converged_mark = "\u25C7";  // white diamond
inline constexpr std::string_view tripped_mark = "\u25BD";        // white down-pointing triangle
inline constexpr std::string_view failed_mark = "\u00D7";         // multiplication sign
inline constexpr std::string_view limits_not_met_mark = "\u25A1";  // white square
inline constexpr std::string_view lone_point_mark = "\u25CF";    // black circle
inline constexpr std::string_view unsolved_mark = "\u2205";     // empty set

// The mark of a row that is no sound solution; empty for a sound one. One
// mark per row, the first that applies of no solution (with --solve: its
// targets were not met, and it has no figures), failure, a shutdown (with
// --max-power: no power meets the limits, and the row's figures are those
// of the lowest power, which does not run), no convergence, a trip and
// beyond fit: a trip usually lies beyond fit as well, and an unconverged
// row often does.
std::string_view mark_of(PointFlags flags);

// Where the mark of a row without figures (one that failed, or found no
// solution) stands on a panel's y axis `y`: halfway between the axis'
// foot and the lowest value drawn, below every figure.
double failed_mark_y(PlotWindow y);

}  // namespace corvale
