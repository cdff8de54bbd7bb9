// The chart of a what-if table (--plot FILE): the chosen figures of every
// row, drawn with PLplot as SVG, or as PNG or PDF by its cairo driver when
// FILE ends in ".png" or ".pdf" (in any case).
//
// The x axis is the swept input (the inner one of a grid), or for a series
// the rows' labels as times when every label is an ISO 8601 date or
// date-time (table/chart/chart_time.h), else the row number (1-based, whole
// numbers only). A chosen figure is a column of the study's table, read
// from each case's row as the table reads it: a figure of the plant, at
// the highest power within the limits (--max-power) the power found and
// the output lost, and with inputs fitted to readings (--solve) a fitted
// input's value and its figure's residual, which are the given case's
// alone (the changed case fits nothing). Each has a panel of its own,
// stacked on one shared x axis, with the figure's heading and unit on its
// y axis: stacked rather than on a left and a right axis of one frame, so
// that no curve can be read against the other figure's axis, as a grid's
// many curves or a changed case would invite (and gross MWe and gain or
// loss, the defaults, differ only by a scale and would lie on top of each
// other). A curve (a lane) is one case of one outer value: one for a sweep
// or a series, one per outer value for a grid, each twice with --change
// (the given and the changed case).
//
// A curve joins its sound rows by a line. A row beyond the curves' fitted
// range, one that tripped the reactor (backpressure level 3), one that did
// not converge, one that could not be computed and, with --max-power, one
// that meets the limits at no power (a shutdown, whose figures are the
// lowest power's) is a mark of its own (a failed row, which has no
// figures, in the panel's bottom margin) and breaks the line, so that no
// line runs through it; a sound row alone between two marks is a filled
// dot. A panel's y axis spans the rows that neither tripped, failed, shut
// down nor stopped short of converging (all its values when there are none
// such): a trip's zero output would otherwise flatten every curve. A mark
// whose figure lies beyond the axis sits on the panel's edge, whole inside
// the frame. A row whose targets were not met (no solution) has no
// figures: its mark, a mark of its own, stands in the bottom margin too. A
// fitted input whose reading may be off (--uncertainty) has a band under
// its curve, see-through in the curve's colour, from each row's low value
// to its high one; a row without them breaks it. Below the panels a strip
// shows each curve's backpressure alarm level along x; at the highest
// power within the limits, whose levels the limits hold, it shows instead
// what bound each row's power, a group of lanes per curve with one lane
// per kind of limit (table/chart/chart_binding.h). With a single outer value the
// panels are shaded with the given case's levels too. A legend names the
// curves, the marks, the levels and what bound the power present; the
// title and the lines under it say what was computed (the table preamble's
// baseline, change, fits, each on a line of its own, and fixed inputs, and
// the limits of --max-power; the title names each fitted input and its
// figure). The x labels are spaced by their width (table/chart/chart_axis.h).
//
// Coordinates: page units (SVG and PDF points; a PNG has one and a half
// pixels to the unit) from the page's bottom-left corner; PLplot's SVG
// writes them so, under one flipping transform. In the SVG each curve's
// line is a run of polylines in the curve's colour (PLplot splits a long
// one into pieces that share their end points), each mark or dot a text
// glyph whose transform is placed at the point, and each run of a band a
// filled polyline in the curve's colour, along its high edge and back
// along its low one, so that a chart can be read back.
//
// The file: the chart is written to a new file beside FILE and renamed
// onto it when complete (table/chart/chart_file.h), so that a chart that fails or
// is never drawn leaves FILE as it was. From the constructor until draw()
// has renamed the file, or the chart is destroyed, SIGINT, SIGTERM, SIGHUP,
// SIGQUIT and SIGPIPE (those the program does not ignore) remove the new
// file and end the process by the same signal. PLplot runs in a child
// process (table/chart/chart_process.h), which writes the new file and meets a
// file-size limit as a failed write whatever the program does with
// SIGXFSZ.
//
// Each concept of the chart has a file of its own: the formats
// (table/chart/chart_format.h), the checks before the table
// (table/chart/chart_checks.h), the collected points (table/chart/chart_points.h)
// with their marks (table/chart/chart_marks.h) and what bound their power
// (table/chart/chart_binding.h), the captions
// (table/chart/chart_captions.h), the page (table/chart/chart_layout.h), the curves'
// colours (table/chart/chart_colours.h), the axes (table/chart/chart_axis.h,
// table/chart/chart_time.h), the display list of everything shown, decided
// from them before anything is drawn (table/chart/chart_display.h), the
// renderer, the only one that speaks to PLplot and draws that list
// (table/chart/chart_renderer.h), and the stream it writes through
// (table/chart/chart_stream.h). This facade ties them, the drawing process and
// the file together for the table's loop.
#pragma once

#include <memory>
#include <string_view>

#include "model/plant_state.h"
#include "table/chart/chart_axis.h"
#include "table/chart/chart_checks.h"
#include "table/chart/chart_colours.h"
#include "table/chart/chart_format.h"
#include "table/chart/chart_layout.h"
#include "table/chart/chart_marks.h"
#include "table/chart/chart_time.h"
#include "table/series/series_reader.h"
#include "table/study/table_columns.h"
#include "table/study/table_point.h"
#include "table/study/table_request.h"

namespace corvale {

// The chart of one table, collected while its rows are written.
class TablePlot {
 public:
  // The chart of `request`'s table, whose figures are columns of `layout`,
  // the study's (`series`: the series read for it, or none; `start`: the
  // plant the points start from). Before anything is
  // printed it checks that PLplot offers the device for the file's format,
  // that the file is none of a folder, a device or the standard output,
  // and creates the new file beside it (which proves the folder writable);
  // the file itself is neither created nor changed. Throws PlotError.
  TablePlot(const TableRequest& request, const TableLayout& layout, const PlantState& start, const Series* series);
  // Removes the new file unless draw() completed: a chart never drawn
  // leaves the file as it was.
  ~TablePlot();
  TablePlot(const TablePlot&) = delete;
  TablePlot& operator=(const TablePlot&) = delete;

  // The next row of the table, in order, with its changed case when the
  // request has changes; `label` is a series row's label.
  void add(const SolvedPoint& row, const SolvedPoint* changed, std::string_view label = {});

  // Draws the chart into the new file and renames it onto the file. Once
  // only. Throws PlotError when there is no row, when PLplot fails or any
  // write, flush or rename does (a full disk, a file-size limit), having
  // removed the new file: the file stays as it was.
  void draw();

  class State;  // the collected points and what the chart says, in table_plot.cpp

 private:
  std::unique_ptr<State> state_;
};

}  // namespace corvale
