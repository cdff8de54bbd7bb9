// The points of a chart, collected row by row while the table is written,
// and what the drawing reads from them. Nothing here draws or opens
// PLplot, so that the points can be checked on their own.
//
// A point has an x and, per case (the given case, and the changed case
// with --change), the chosen figures and one byte of flags. x is in the
// unit of the inner swept input; for a series, seconds from
// 1970-01-01T00:00 UTC while every label so far is an ISO 8601 time
// (table/chart/chart_time.h), else the 1-based row number; for a table of one
// point, 1. A lane is one case of one block, a block being the run of
// points of one outer value of a grid (the whole table when there is no
// grid); lanes are numbered block by block, the given case first.
//
// The chosen figures are columns of the study's table (table_columns.h),
// each read from a case's row by the function the table prints it with,
// so that a chart and its row never disagree. A fit's figure (a fitted
// input, a residual) is the given case's alone: the changed case fits
// nothing of its own. A fitted input whose reading has an uncertainty
// (--uncertainty) has a band, its low and high columns read the same way.
//
// Memory: a point keeps its x (8 bytes) and, per case, its chosen figures
// as singles, its byte of flags and, with --max-power, a byte of what
// bound its power, and two singles per band; the chart holds at most
// max_table_points rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "table/chart/chart_axis.h"
#include "table/study/power_limits.h"
#include "table/study/table_columns.h"
#include "table/study/table_point.h"
#include "table/study/table_request.h"

namespace corvale {

struct Series;

// A point's flags in one case: its PointStatus, whether it is beyond fit,
// its backpressure level (0 for a row that could not be computed, which
// has none), with --max-power whether it meets the limits at no power
// (a shutdown, whose figures are those of the lowest power), and with
// --solve whether its targets were not met (no solution, and no figures).
struct PointFlags {
  std::uint8_t bits;  // status in bits 0-1, beyond fit in bit 2, level in bits 3-4, limits not met in bit 5,
                      // no solution in bit 6

  static PointFlags of(const TableRow& row);

  PointStatus status() const;
  int bp_level() const;  // 0 to 3
  bool is_tripped() const { return bp_level() == 3; }
  bool is_beyond_fit() const;
  bool is_limits_not_met() const;
  bool is_unsolved() const;
  // Whether the row's figures may set a panel's y range: one that tripped
  // (its output reads 0), failed, did not converge or shut down would
  // squeeze every sound curve into a sliver.
  bool is_in_y_range() const {
    return status() == PointStatus::settled && !is_tripped() && !is_limits_not_met();
  }
};

// The band of a chosen figure: a fitted input's low and high values.
struct ChartBand {
  std::size_t panel;        // the chosen figure's place
  TableColumn low, high;    // the columns its edges are read from
};

struct ChartPoints {
  // The points of `request`'s chart, none yet, its figures columns of
  // `layout`, the study's; `series` is the series read for it, or none.
  ChartPoints(const TableRequest& request, const TableLayout& layout, const Series* series);

  std::vector<TableColumn> figures;  // the chosen figures, each read from a case's row as the table reads it
  std::size_t cases = 1;             // 2 with a changed case
  bool has_binding_strip = false;    // the strip shows what bound each row's power within `limits`
  PowerLimits limits;                // the limits the strip's power was bound by
  std::function<unsigned(const SolvedPoint&)> binding_bits;  // a case's LimitBreak bits, as the study declares them
  std::size_t sweep_count = 0;       // inputs swept: 0 to 2
  bool is_series = false;
  bool is_time_axis = false;         // x is time: every series label so far is one
  std::string first_label, last_label;  // a series' first and last row labels

  std::vector<double> x;                  // per point, in the x unit
  std::vector<float> values;              // per point, case and chosen figure
  std::vector<PointFlags> flags;          // per point and case
  std::vector<std::uint8_t> bindings;     // per point and case with a binding strip: its LimitBreak bits
  std::vector<ChartBand> bands;           // the chosen figures' bands, in the figures' order
  std::vector<float> band_values;         // per point and band: the given case's low, then high; NaN for none
  std::vector<std::size_t> block_starts;  // first point of each block
  std::vector<float> outer_values;        // per block: the outer input's value (a grid's only)

  // The next row of the table, in order, with its changed case (none
  // without changes: the given row stands for it); `label` is a series
  // row's label.
  void add(const SolvedPoint& row, const SolvedPoint* changed, std::string_view label);
  // Once every row is in: a series some of whose labels are no time has
  // its rows numbered.
  void finish();

  std::size_t point_count() const { return x.size(); }
  std::size_t block_count() const { return block_starts.size(); }
  std::size_t lane_count() const { return block_count() * cases; }
  std::size_t block_end(std::size_t block) const {
    return block + 1 < block_count() ? block_starts[block + 1] : point_count();
  }
  float value(std::size_t point, std::size_t c, std::size_t panel) const {
    return values[(point * cases + c) * figures.size() + panel];
  }
  PointFlags flag(std::size_t point, std::size_t c) const { return flags[point * cases + c]; }
  // What bound a point's power in a case, as LimitBreak bits: 0 without
  // a binding strip, and where the point kept within the limits at its own power.
  unsigned binding(std::size_t point, std::size_t c) const {
    return has_binding_strip ? bindings[point * cases + c] : 0u;
  }
  // A band's low (or high) edge at a point: NaN where the row has none.
  float band_edge(std::size_t point, std::size_t band, bool is_high) const {
    return band_values[(point * bands.size() + band) * 2 + (is_high ? 1 : 0)];
  }
  // Whether a point has a figure to draw in `panel`: computed and a number.
  bool is_drawable(std::size_t point, std::size_t c, std::size_t panel) const;
  // Whether case `c` has a curve in `panel`: every case but the changed
  // one in the panel of a fit's figure.
  bool has_curve(std::size_t panel, std::size_t c) const { return c == 0 || !figures[panel].is_given_only; }

  // x counts rows: a series without times, or a table of one point.
  bool is_row_axis() const { return sweep_count == 0 && !is_time_axis; }
  // x is ticked by a list (time or rows) rather than by a step.
  bool has_listed_x_ticks() const { return is_time_axis || is_row_axis(); }

  // A panel's y axis: the range of the rows that may set it, their band's
  // edges among them, or of every drawn value when no row may.
  PlotWindow y_window(std::size_t panel) const;
};

}  // namespace corvale
