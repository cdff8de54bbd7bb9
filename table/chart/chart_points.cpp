/*
 * Collects a chart's rows into flat arrays and derives each panel's y range from them. The
 * constructor fixes the figures, cases and bands, which set the strides of those arrays and so
 * must not change once rows are added. Each add appends one point to every per-point array; finish
 * then settles the x values of a series, and y_window and the accessors read the result.
 */
#include "table/chart/chart_points.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "table/chart/chart_time.h"
#include "table/series/series_builder.h"
#include "table/common/result_places.h"

namespace corvale {
namespace {


// These masks share one byte with the backpressure level, which sits in bits 3 and 4: level 2
// beyond fit adds 16 + 4 = 20 to the status bits.
constexpr std::uint8_t status_mask = 0x03;
constexpr std::uint8_t beyond_fit_flag = 0x04;
constexpr int bp_level_shift = 3;
constexpr std::uint8_t limits_not_met_flag = 0x20;
constexpr std::uint8_t unsolved_flag = 0x40;

// Every LimitBreak bit fits in a point's byte.
static_assert(stops_unable_to_compute <= 0x80);

// The lowest and highest of some values.
struct ValueRange {
  // The bounds start inverted, so a range without values is recognised by lowest lying above
  // highest, and the first value added sets both.
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -std::numeric_limits<double>::infinity();

  void add(double v) {
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  bool is_empty() const { return lowest > highest; }
};

}  // namespace

PointFlags PointFlags::of(const TableRow& row) {
  std::uint8_t flags = static_cast<std::uint8_t>(row.status);
  if (row.is_beyond_fit) flags |= beyond_fit_flag;
  // A row that could not be computed keeps level 0; its alarm figure is not read.
  if (row.status != PointStatus::unable_to_compute) {
    // The clamp keeps the level within its two bits: an unclamped 4 would shift to 32, the bit for
    // limits not met.
    int level = std::clamp(static_cast<int>(row.figures[bp_alarm_place]), 0, 3);
    flags = static_cast<std::uint8_t>(flags | level << bp_level_shift);
  }
  if (is_shutdown(row)) flags |= limits_not_met_flag;
  if (row.has_no_solution) flags |= unsolved_flag;
  return {flags};
}

PointStatus PointFlags::status() const { return static_cast<PointStatus>(bits & status_mask); }
int PointFlags::bp_level() const { return bits >> bp_level_shift & 3; }
bool PointFlags::is_beyond_fit() const { return (bits & beyond_fit_flag) != 0; }
bool PointFlags::is_limits_not_met() const { return (bits & limits_not_met_flag) != 0; }
bool PointFlags::is_unsolved() const { return (bits & unsolved_flag) != 0; }

ChartPoints::ChartPoints(const TableRequest& request, const TableLayout& layout, const Series* series)
    : cases(request.has_changed_case() ? 2 : 1),
      has_binding_strip(layout.strip.is_binding),
      limits(layout.strip.limits),
      binding_bits(layout.strip.bits),
      sweep_count(request.sweeps.size()),
      is_series(series != nullptr),
      is_time_axis(series && series->has_label) {
  for (std::size_t place : request.plot_figures) figures.push_back(layout.columns[place]);
  for (std::size_t panel = 0; panel < figures.size(); ++panel) {
    // A figure that names no band is skipped, and a band is kept only when both of its columns are
    // found, so each entry of bands has two edges to read.
    if (figures[panel].band_low.empty()) continue;
    const TableColumn* low = column_named(layout, figures[panel].band_low);
    const TableColumn* high = column_named(layout, figures[panel].band_high);
    if (low && high) bands.push_back({panel, *low, *high});
  }
}

void ChartPoints::add(const SolvedPoint& solved, const SolvedPoint* changed, std::string_view label) {
  const TableRow& row = solved.row;
  std::size_t point = point_count();
  double at = static_cast<double>(point + 1);
  if (is_series) {
    // Once one label is no time, is_time_axis stays false and later labels are not parsed. Rows
    // already added keep their seconds until finish numbers them.
    std::optional<double> seconds = is_time_axis ? iso_seconds(label) : std::nullopt;
    is_time_axis = seconds.has_value();
    if (seconds) at = *seconds;
    if (point == 0) first_label = std::string(label);
    last_label = std::string(label);
  } else if (sweep_count > 0) {
    // The inner input is the last one swept, and x follows it.
    at = row.swept_values[sweep_count - 1];
  }
  // The first point opens a block before outer_values is read, as back() needs an element. In a
  // grid, a new block starts wherever the outer value differs from the latest block's, so the rows
  // of one outer value must arrive together.
  bool is_new_block = point == 0 || (sweep_count == 2 && row.swept_values[0] != outer_values.back());
  if (is_new_block) {
    block_starts.push_back(point);
    outer_values.push_back(row.swept_values[0]);
  }
  x.push_back(at);
  for (std::size_t c = 0; c < cases; ++c) {
    // Without a changed row the given one is stored again, because value() and flag() count on the
    // same number of entries for each point.
    const SolvedPoint& r = c == 0 || !changed ? solved : *changed;
    // The case's row as a line of its own: each figure is read from it as
    // the table reads the given row's.
    const TableLine line{r};
    // A missing figure is stored as NaN rather than left out, which would shift all later ones.
    // With 2 cases and 3 figures, figure 2 of case 1 at point 4 is at (4 * 2 + 1) * 3 + 2 = 29.
    for (const TableColumn& figure : figures)
      values.push_back(column_value(figure, line).value_or(std::numeric_limits<float>::quiet_NaN()));
    flags.push_back(PointFlags::of(r.row));
    if (has_binding_strip) bindings.push_back(static_cast<std::uint8_t>(binding_bits ? binding_bits(r) : 0));
  }
  const TableLine line{solved};
  // Edges come from the given row alone, low before high, the order band_edge computes its index
  // by.
  for (const ChartBand& band : bands)
    for (const TableColumn* edge : {&band.low, &band.high})
      band_values.push_back(column_value(*edge, line).value_or(std::numeric_limits<float>::quiet_NaN()));
}

// A series with mixed labels holds seconds in its first rows and row numbers in the later ones, so
// all are renumbered: two times and then a plain label become 1, 2, 3. It must run after the last
// add, since any label can still end the time axis.
void ChartPoints::finish() {
  if (!is_series || is_time_axis) return;
  for (std::size_t i = 0; i < point_count(); ++i) x[i] = static_cast<double>(i + 1);
}

bool ChartPoints::is_drawable(std::size_t point, std::size_t c, std::size_t panel) const {
  return flag(point, c).status() != PointStatus::unable_to_compute && std::isfinite(value(point, c, panel));
}

PlotWindow ChartPoints::y_window(std::size_t panel) const {
  // Both ranges are gathered in one pass: drawn takes each drawable value, in_range only those of
  // rows that may set the axis.
  ValueRange in_range, drawn;
  for (std::size_t point = 0; point < point_count(); ++point)
    for (std::size_t c = 0; c < cases; ++c) {
      if (!is_drawable(point, c, panel)) continue;
      double v = value(point, c, panel);
      drawn.add(v);
      if (flag(point, c).is_in_y_range()) in_range.add(v);
    }
  // A band's edges are the given case's, drawn where the row is.
  for (std::size_t band = 0; band < bands.size(); ++band) {
    if (bands[band].panel != panel) continue;
    for (std::size_t point = 0; point < point_count(); ++point) {
      if (!is_drawable(point, 0, panel)) continue;
      for (bool is_high : {false, true}) {
        const float edge = band_edge(point, band, is_high);
        if (!std::isfinite(edge)) continue;
        drawn.add(edge);
        if (flag(point, 0).is_in_y_range()) in_range.add(edge);
      }
    }
  }
  // When every drawable row tripped, for example, in_range is empty and their own values set the
  // axis.
  const ValueRange& range = in_range.is_empty() ? drawn : in_range;
  // An empty range still holds its infinite starting bounds, which must not reach the axis.
  if (range.is_empty()) return plot_y_window(0, 0);  // nothing computed
  return plot_y_window(range.lowest, range.highest);
}

}  // namespace corvale
