// What a chart says in words: its title, the lines under it of what was
// computed (the table preamble's series, baseline, change, fits and fixed
// inputs), the axis titles, the curves' names and the bands'. The title of
// a chart at the highest power within the limits (--max-power) says so,
// and a line under it names the limits as --limits does; the title of a
// chart of fitted inputs (--solve) names each input and its figure, and
// each fit has a line of its own under it.
//
// Texts are UTF-8 as the table prints them, not yet escaped for PLplot
// (the renderer's work), and not fitted to any width. A series' x title
// and the title's ending wait for its last row: only then is it known
// whether every label was a time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/plant_state.h"
#include "table/chart/chart_points.h"
#include "table/study/table_columns.h"
#include "table/study/table_request.h"

namespace corvale {

struct Series;

struct ChartCaptions {
  // The captions of `request`'s chart, its figures columns of `layout`,
  // the study's (`series`: the series read for it, or none; `start`: the
  // plant the points start from).
  ChartCaptions(const TableRequest& request, const TableLayout& layout, const PlantState& start, const Series* series);

  std::string title;                        // what is drawn against what; a series' x is known at the end
  std::string title_ending;                 // ", given and changed", the highest power's; ends the title at finish()
  std::vector<std::string> computed_lines;  // the preamble (series, baseline, change, fixed inputs), the limits
  std::string x_title;
  std::string changed_name;                 // legend name of the changed case
  std::string outer_name;                   // a grid's outer input; empty for no grid
  std::string label_header;                 // a series' label column, as its file heads it

  // Completes the title and the x title once every point is in.
  void finish(const ChartPoints& points);

  // A curve's name in the legend; the short one of the strip leaves out
  // what the change is.
  std::string lane_name(const ChartPoints& points, std::size_t block, std::size_t c, bool is_short = false) const;

  // A band's entry in the legend.
  const std::string& band_name(const ChartPoints& points, std::size_t band) const;
};

// A figure's axis title: its column's heading and unit (none for a
// fraction, as for an input).
std::string figure_title(const TableColumn& figure);

}  // namespace corvale
