// The chart of a what-if table (--plot FILE): the chosen figures of every
// row, drawn with PLplot as SVG, or as PNG when FILE ends in ".png".
//
// The x axis is the swept input (the inner one of a grid), or for a series
// the rows' labels as times when every label is an ISO 8601 date or
// date-time (YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS, read as
// seconds of a plain calendar, no zone), else the row number (1-based).
// Each chosen figure has a panel of its own, stacked on one shared x axis,
// with the figure's heading and unit on its y axis: stacked rather than on
// a left and a right axis of one frame, so that no curve can be read
// against the other figure's axis, as a grid's many curves or a changed
// case would invite (and gross MWe and gain or loss, the defaults, differ
// only by a scale and would lie on top of each other). A curve (a lane) is one
// case of one outer value: one for a sweep or a series, one per outer value
// for a grid, each twice with --change (the given and the changed case).
//
// A curve joins its sound rows by a line. A row beyond the curves' fitted
// range, one that did not converge and one that could not be computed is a
// mark of its own (a failed row, which has no figures, in the panel's
// bottom margin) and breaks the line, so that no line runs through it; a
// sound row alone between two marks is a filled dot. Below the panels a strip shows each
// curve's backpressure alarm level along x, and with a single outer value
// the panels are shaded with the given case's levels too. A legend names
// the curves, the marks and the levels present; the title and the lines
// under it say what was computed (the table preamble's baseline, change and
// fixed inputs).
//
// Coordinates: page units (SVG points; a PNG has one and a half pixels to
// the unit) from the page's bottom-left corner; PLplot's SVG writes them so, under one flipping
// transform. In the SVG each curve's line is a run of polylines in the
// curve's colour (PLplot splits a long one into pieces that share their end
// points) and each mark or dot a text glyph whose transform is placed at
// the point, so that a chart can be read back.
//
// Memory: a point keeps its x (8 bytes) and, per case, its chosen figures
// as singles and one byte of status, fit, and alarm level; the chart holds
// at most max_table_points rows. PLplot runs in a child process: it ends
// its process on a fatal error and writes messages on the standard
// streams, and neither may touch the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/plant_state.h"
#include "table/series_reader.h"
#include "table/table_point.h"
#include "table/table_request.h"

namespace corvale {

// The chart cannot be made; the message names the file or what is missing.
class PlotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class PlotFormat { svg, png };

// PNG when `path` ends in ".png" (in any case), else SVG.
PlotFormat plot_format(std::string_view path);

// The PLplot device that writes a format.
std::string_view plot_device(PlotFormat format);

// Glyphs of the marks, in UTF-8.
inline constexpr std::string_view beyond_fit_mark = "\u25CB";     // white circle
inline constexpr std::string_view not_converged_mark = "\u25C7";  // white diamond
inline constexpr std::string_view failed_mark = "\u00D7";         // multiplication sign
inline constexpr std::string_view lone_point_mark = "\u25CF";    // black circle

struct PlotColour {
  std::uint8_t red, green, blue;
};

// The colour of a curve: for a single outer value the given case's blue
// and the changed case's magenta; for a grid a colour along a sequential
// scale from the first outer value to the last, lighter for the changed
// case.
PlotColour lane_colour(std::size_t outer_index, std::size_t outer_count, bool is_changed_case);

struct PlotBox {
  double left, bottom, right, top;  // page units from the bottom-left corner
};

struct PlotLayout {
  double page_width;            // page units
  double page_height;           // page units
  PlotBox header;               // title and what was computed
  std::vector<PlotBox> panels;  // one per chosen figure, top first
  PlotBox strip;                // the backpressure levels, one lane per curve
  PlotBox legend;               // right of the panels
};

// The page of a chart with `figure_count` panels and `lane_count` curves.
PlotLayout plot_layout(std::size_t figure_count, std::size_t lane_count);

struct PlotWindow {
  double low, high;  // the axis' ends, in the figure's or input's unit
};

// A panel's y axis: the drawn values' range widened by a twentieth of it at
// each end (by 1, or a hundredth of the value, when it is a single value).
PlotWindow plot_y_window(double lowest, double highest);

// Where a failed row's mark stands on a panel's y axis `y`: halfway
// between the axis' foot and the lowest value drawn, below every figure.
double failed_mark_y(PlotWindow y);

// The x axis: the points' range widened by a hundredth of it at each end,
// so that a mark at an end is whole (1 either side of a single point).
PlotWindow plot_x_window(double lowest, double highest);

// An ISO 8601 date or date-time label as seconds from 1970-01-01T00:00;
// none when it is neither.
std::optional<double> iso_seconds(std::string_view label);

// The chart of one table, collected while its rows are written.
class TablePlot {
 public:
  // The chart of `request`'s table (`series`: the series read for it, or
  // none; `start`: the plant the points start from). Before anything is
  // printed it checks that PLplot offers the device for the file's format
  // and that the file can be created, creating it empty when it did not
  // exist. Throws PlotError.
  TablePlot(const TableRequest& request, const PlantState& start, const Series* series);
  // Removes the file when it was created here and never drawn into.
  ~TablePlot();
  TablePlot(const TablePlot&) = delete;
  TablePlot& operator=(const TablePlot&) = delete;

  // The next row of the table, in order, with its changed case when the
  // request has changes; `label` is a series row's label.
  void add(const TableRow& row, const TableRow* changed, std::string_view label = {});

  // Draws the chart into the file. Throws PlotError (and removes a file
  // that it created) when PLplot fails.
  void draw();

  class State;  // the collected points and what the chart says, in table_plot.cpp

 private:
  std::unique_ptr<State> state_;
};

}  // namespace corvale
