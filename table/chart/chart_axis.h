// An axis of a chart: its window (the values at its two ends), the step of
// its numeric ticks and their labels, and how wide a line of text is, so
// that labels can be spaced before anything is drawn.
//
// Values are in the axis' own unit (the figure's, the input's, a row
// number, or seconds for time); lengths on the page are page units, the
// typographic points of table/chart/table_plot.h. Text heights are PLplot's, in
// page units: the font that PLplot's SVG and cairo output name is four
// thirds of that size.
//
// A text's width is estimated from the advance widths of the common
// sans-serif face that both outputs name (DejaVu Sans on Debian), one
// character at a time; no font is opened, so the estimate is the same in
// every process and for every output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvale {

struct PlotWindow {
  double low, high;  // the axis' ends, in the axis' unit
};

// A panel's y axis: the values' range widened by a twentieth of it at each
// end (by 1, or a hundredth of the value, when it is a single value).
PlotWindow plot_y_window(double lowest, double highest);

// The x axis: the points' range widened by a hundredth of it at each end,
// so that a mark at an end is whole (1 either side of a single point).
PlotWindow plot_x_window(double lowest, double highest);

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about
// `parts` parts.
double nice_step(double span, double parts);

// The next coarser step of 1, 2 or 5 times a power of ten.
double coarser_step(double step);

// A tick value with the step's decimals and its thousands grouped.
std::string tick_text(double value, double step);

// The ticks of an axis from `low` to `high`: the multiples of `step`.
std::vector<double> multiples_within(double low, double high, double step);

// The width of one line of `text` (UTF-8) set `height_units` high, in page
// units.
double text_width_units(std::string_view text, double height_units);

// The widest tick label of an axis from `low` to `high` by `step`, set
// `height_units` high.
double widest_tick_units(double low, double high, double step, double height_units);

// Whether an axis counts things (rows), so that only whole numbers are
// ticks, or measures a quantity.
enum class AxisCount { whole, any };

// A tick placed by a list rather than by PLplot's step: x on a time or a
// row-number axis.
struct AxisTick {
  double x;          // in the axis' unit
  std::string text;  // the label, ASCII
};

// The ticks of a row-number axis: the multiples of `step` within `w` from
// row 1 on, for there is no row 0.
std::vector<AxisTick> row_ticks(PlotWindow w, double step);

// A step of about `parts` parts whose labels, `height_units` high on an
// axis `length_units` long, leave at least their own width between them;
// at least 1 for an axis of whole numbers.
double readable_step(PlotWindow w, double parts, double length_units, double height_units, AxisCount count);

}  // namespace corvale
