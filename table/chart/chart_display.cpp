#include "table/chart/chart_display.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "table/chart/chart_marks.h"
#include "table/chart/chart_time.h"
#include "table/common/status_words.h"
#include "table/study/table_columns.h"

namespace corvale {
namespace {

// How wide the band of a row alone is, page units.
constexpr double lone_band_units = 1.6;

// Most curves the legend names one by one; beyond that it names some.
constexpr std::size_t most_legend_curves = 8;

// What the backpressure levels mean, for the legend.
constexpr std::string_view bp_level_names[] = {"", "BP 1: above recommended", "BP 2: high backpressure",
                                               "BP 3: reactor trip"};

// An ink's number, or none: no fill at a point.
constexpr int no_ink = -1;
constexpr int ink_number(ChartInk ink) { return static_cast<int>(ink); }

// The ink of each BindingBand, in its order; none for no band.
constexpr int binding_inks[binding_band_count] = {no_ink,
                                                  ink_number(ChartInk::bound_bp),
                                                  ink_number(ChartInk::bound_rise),
                                                  ink_number(ChartInk::bound_outlet),
                                                  ink_number(ChartInk::stopped_not_converged),
                                                  ink_number(ChartInk::stopped_unable_to_compute),
                                                  ink_number(ChartInk::shutdown)};

int binding_ink(BindingBand band) { return binding_inks[static_cast<std::size_t>(band)]; }

// The ink of a backpressure level from `base`, the ink of level 1; none
// for level 0.
int level_ink(PointFlags flags, ChartInk base) {
  int level = flags.bp_level();
  return level > 0 ? ink_number(base) + level - 1 : no_ink;
}

// The height of text that must fit in `width_units`: `units`, or less for
// a longer text, down to two thirds of it (beyond which it is cut).
double fitted_height(std::string_view text, double units, double width_units) {
  double width = text_width_units(text, units);
  double fitted = width > width_units ? units * width_units / width : units;
  return std::max(fitted, units * 2 / 3);
}

// One curve's rectangles from `y_low` to `y_high`, each point in the ink
// `ink_of(point)` gives (none for none): each point's span reaches halfway
// to its neighbours (as far beyond an end point as to its one neighbour;
// the drawing clips the rest), and equal neighbours join.
template <class InkOf>
std::vector<FilledRect> rects_along(const ChartPoints& points, PlotWindow x_window, std::size_t block, double y_low,
                                    double y_high, InkOf ink_of) {
  std::vector<FilledRect> rects;
  std::size_t first = points.block_starts[block], end = points.block_end(block);
  auto edge_before = [&](std::size_t point) {
    if (point > first) return (points.x[point - 1] + points.x[point]) / 2;
    if (end - first < 2) return x_window.low;
    return points.x[first] - (points.x[first + 1] - points.x[first]) / 2;
  };
  auto edge_after = [&](std::size_t point) {
    if (point + 1 < end) return (points.x[point] + points.x[point + 1]) / 2;
    if (end - first < 2) return x_window.high;
    return points.x[point] + (points.x[point] - points.x[point - 1]) / 2;
  };
  std::size_t run_start = first;
  int ink = ink_of(first);
  for (std::size_t point = first + 1; point <= end; ++point) {
    int next = point < end ? ink_of(point) : no_ink;
    if (point < end && next == ink) continue;
    if (ink != no_ink)
      rects.push_back({edge_before(run_start), y_low, edge_after(point - 1), y_high, {static_cast<ChartInk>(ink)}});
    run_start = point;
    ink = next;
  }
  return rects;
}

// Where a mark of `figure` stands on a panel's y axis: at its value, or,
// for a value beyond the axis (a trip's zero output), on the edge it lies
// beyond, by half a mark inside, so that the frame shows it whole.
double mark_y(PlotWindow y, const PlotBox& box, double figure) {
  double inset = mark_text_units / 2 * (y.high - y.low) / (box.top - box.bottom);
  if (figure < y.low) return y.low + inset;
  if (figure > y.high) return y.high - inset;
  return figure;
}

// One curve: its sound rows joined by lines, each other row a mark that
// breaks the line, in row order. A line over more points than the panel
// is wide is drawn finer.
DisplayCurve curve_of(const ChartPoints& points, const DisplayPanel& panel, std::size_t place, std::size_t block,
                      std::size_t c) {
  DisplayCurve curve{block, c, lane_colour(block, points.block_count(), c == 1), 1.6, {}};
  double panel_width = panel.box.right - panel.box.left;
  double point_count = static_cast<double>(points.block_end(block) - points.block_starts[block]);
  if (point_count > panel_width) curve.line_width = 0.8;
  CurvePiece run;
  auto flush = [&] {
    if (run.xs.size() == 1) run.glyph = lone_point_mark;
    if (!run.xs.empty()) curve.pieces.push_back(std::move(run));
    run = {};
  };
  for (std::size_t point = points.block_starts[block]; point < points.block_end(block); ++point) {
    std::string_view mark = mark_of(points.flag(point, c));
    bool is_drawable_here = points.is_drawable(point, c, place);
    if (mark.empty() && is_drawable_here) {
      run.xs.push_back(points.x[point]);
      run.ys.push_back(points.value(point, c, place));
      continue;
    }
    flush();
    if (mark.empty()) mark = failed_mark;  // a figure that is no number
    double y = is_drawable_here ? mark_y(panel.y, panel.box, points.value(point, c, place)) : failed_mark_y(panel.y);
    curve.pieces.push_back({{points.x[point]}, {y}, mark});
  }
  flush();
  return curve;
}

// A band of one curve: each run of rows that have both edges filled from
// its high edge, row by row, back along its low one; a row alone is a bar
// as wide as a curve's line. A row without figures, or whose edges could
// not be found, breaks the band.
DisplayBand band_of(const ChartPoints& points, const DisplayPanel& panel, PlotWindow x_window, std::size_t band,
                    std::size_t block) {
  DisplayBand shown{band, block, lane_colour(block, points.block_count(), false), {}};
  const std::size_t place = points.bands[band].panel;
  const double lone_half_width =
      lone_band_units / 2 * (x_window.high - x_window.low) / (panel.box.right - panel.box.left);
  // The run's corners, x and point, left to right: a row alone stands for
  // a run from half a bar's width before it to as far after it.
  std::vector<std::pair<double, std::size_t>> run;
  auto flush = [&] {
    if (run.size() == 1) {
      const auto [at, point] = run.front();
      run = {{at - lone_half_width, point}, {at + lone_half_width, point}};
    }
    Polygon polygon;
    for (const auto& [at, point] : run) {
      polygon.xs.push_back(at);
      polygon.ys.push_back(points.band_edge(point, band, true));
    }
    for (auto corner = run.rbegin(); corner != run.rend(); ++corner) {
      polygon.xs.push_back(corner->first);
      polygon.ys.push_back(points.band_edge(corner->second, band, false));
    }
    if (!run.empty()) shown.runs.push_back(std::move(polygon));
    run.clear();
  };
  for (std::size_t point = points.block_starts[block]; point < points.block_end(block); ++point) {
    const bool has_band = points.is_drawable(point, 0, place) && std::isfinite(points.band_edge(point, band, false)) &&
                          std::isfinite(points.band_edge(point, band, true));
    if (has_band)
      run.emplace_back(points.x[point], point);
    else
      flush();
  }
  flush();
  return shown;
}

DisplayPanel panel_of(const ChartPoints& points, const PlotLayout& layout, PlotWindow x_window, std::size_t place) {
  DisplayPanel panel;
  panel.box = layout.panels[place];
  panel.y = points.y_window(place);
  const PlotWindow y = panel.y;
  if (points.block_count() == 1)
    panel.shading = rects_along(points, x_window, 0, y.low, y.high, [&](std::size_t point) {
      return level_ink(points.flag(point, 0), ChartInk::bp_shade_1);
    });
  panel.y_step = nice_step(y.high - y.low, 5);
  double title_units = widest_tick_units(y.low, y.high, panel.y_step, body_text_units) + body_text_units * 2;
  panel.y_title_offset = title_units / body_text_units;
  panel.y_title = figure_title(points.figures[place]);
  // Bands under every curve.
  for (std::size_t band = 0; band < points.bands.size(); ++band)
    if (points.bands[band].panel == place)
      for (std::size_t block = 0; block < points.block_count(); ++block)
        panel.bands.push_back(band_of(points, panel, x_window, band, block));
  for (std::size_t block = 0; block < points.block_count(); ++block)
    for (std::size_t c = 0; c < points.cases; ++c)
      if (points.has_curve(place, c)) panel.curves.push_back(curve_of(points, panel, place, block, c));
  return panel;
}

// A lane's name: its curve's (none for a single curve's levels: "BP
// level"), and with --max-power its kind of limit after it.
std::string strip_lane_name(const ChartPoints& points, const ChartCaptions& captions,
                            const std::vector<BindingLane>& kinds, std::size_t lane) {
  const std::size_t per_group = std::max<std::size_t>(kinds.size(), 1);
  const std::size_t curve = lane / per_group;
  std::string name;
  if (points.lane_count() > 1) name = captions.lane_name(points, curve / points.cases, curve % points.cases, true);
  if (kinds.empty()) return name.empty() ? "BP level" : name;
  if (!name.empty()) name += ": ";
  name += binding_lane_name(kinds[lane % per_group], points.limits);
  return name;
}

// Lane names left of the strip: all when they fit, else the first and the
// last. A binding strip whose lanes do not all fit names each curve's
// group instead, when the groups fit.
std::vector<LaneLabel> lane_labels(const ChartPoints& points, const ChartCaptions& captions,
                                   const std::vector<BindingLane>& kinds, const PlotBox& strip) {
  std::vector<LaneLabel> labels;
  const std::size_t per_group = std::max<std::size_t>(kinds.size(), 1);
  const std::size_t count = points.lane_count() * per_group;
  const double height = strip.top - strip.bottom;
  const bool has_room = height >= static_cast<double>(count) * strip_lane_height;
  const bool names_groups = !has_room && per_group > 1 &&
                            height >= static_cast<double>(points.lane_count()) * strip_lane_height;
  auto name_at = [&](std::string name, double from_top) {
    double text_height = fitted_height(name, small_text_units, strip.left - 8);
    labels.push_back({1 - from_top / static_cast<double>(count), text_height, std::move(name)});
  };
  if (names_groups) {
    for (std::size_t curve = 0; curve < points.lane_count(); ++curve)
      name_at(captions.lane_name(points, curve / points.cases, curve % points.cases, true),
              (static_cast<double>(curve) + 0.5) * static_cast<double>(per_group));
    return labels;
  }
  for (std::size_t lane = 0; lane < count; ++lane) {
    if (!has_room && lane != 0 && lane + 1 != count) continue;
    name_at(strip_lane_name(points, captions, kinds, lane), static_cast<double>(lane) + 0.5);
  }
  return labels;
}

// The strip's lanes: one per curve of its backpressure levels, or with
// --max-power a group of one per kind of limit for each curve, with a line
// between the groups.
DisplayStrip strip_of(const ChartPoints& points, const ChartCaptions& captions, const PlotLayout& layout,
                      PlotWindow x_window, const std::vector<BindingLane>& kinds) {
  DisplayStrip strip;
  strip.box = layout.strip;
  const std::size_t per_group = std::max<std::size_t>(kinds.size(), 1);
  strip.lane_count = static_cast<double>(points.lane_count() * per_group);
  for (std::size_t block = 0; block < points.block_count(); ++block)
    for (std::size_t c = 0; c < points.cases; ++c)
      for (std::size_t k = 0; k < per_group; ++k) {
        const std::size_t curve = block * points.cases + c;
        StripLane lane{curve, std::nullopt, 0, 0, {}};
        lane.top = strip.lane_count - static_cast<double>(curve * per_group + k);
        lane.bottom = lane.top - 1;
        if (kinds.empty()) {
          lane.fills = rects_along(points, x_window, block, lane.bottom, lane.top, [&](std::size_t point) {
            return level_ink(points.flag(point, c), ChartInk::bp_level_1);
          });
        } else {
          lane.limit = kinds[k];
          lane.fills = rects_along(points, x_window, block, lane.bottom, lane.top, [&](std::size_t point) {
            return binding_ink(binding_band(points, point, c, kinds[k]));
          });
        }
        strip.lanes.push_back(std::move(lane));
      }
  if (!kinds.empty())
    for (std::size_t curve = 1; curve < points.lane_count(); ++curve)
      strip.group_lines.push_back(strip.lane_count - static_cast<double>(curve * per_group));
  const bool is_filled =
      std::any_of(strip.lanes.begin(), strip.lanes.end(), [](const StripLane& l) { return !l.fills.empty(); });
  if (!is_filled)
    strip.empty_note = PlacedText{(x_window.low + x_window.high) / 2, strip.lane_count / 2, small_text_units,
                                  kinds.empty() ? "no backpressure alarm" : "no limit binds"};
  strip.labels = lane_labels(points, captions, kinds, layout.strip);
  strip.x_title = captions.x_title;
  return strip;
}

// A legend swatch's reach below and above its row's baseline.
constexpr double swatch_below = 5;
constexpr double swatch_above = 6;

// The legend's rows, top down, each a sample at the left and a text right
// of it.
class LegendRows {
 public:
  LegendRows(const PlotBox& box) : width_(box.right - box.left), y_(box.top - box.bottom - 10) {}

  // A row: its sample and its text, fitted to the width; the next row goes
  // a row down.
  void add(LegendSample sample, Paint paint, std::string_view glyph, std::string text) {
    double height = fitted_height(text, body_text_units, width_ - legend_text_at_units);
    rows_.push_back({sample, paint, glyph, {legend_text_at_units, y_, height, std::move(text)}});
    y_ -= legend_row_units;
  }
  // Half a row's room between two kinds of rows.
  void skip_half() { y_ -= legend_row_units / 2; }

  // The rows; those that would reach below the page, whose foot lies
  // `foot_below` under the legend's, drawn closer together, so that every
  // swatch stays on the page (the legend's box ends where the strip does,
  // the page beneath it is the footer's, whose labels stand left of it).
  std::vector<LegendRow> rows(double foot_below) && {
    if (rows_.empty()) return {};
    const double top = rows_.front().text.y;
    const double lowest = rows_.back().text.y;
    const double least = swatch_below - foot_below;  // the lowest baseline on the page
    if (lowest < least && top > lowest) {
      const double squeeze = (top - least) / (top - lowest);
      for (LegendRow& row : rows_) row.text.y = top - (top - row.text.y) * squeeze;
    }
    return std::move(rows_);
  }

 private:
  double width_;
  double y_;  // the next row's baseline, above the legend's foot
  std::vector<LegendRow> rows_;
};

// Curves: every one, or those of evenly chosen outer values of a large
// grid. A grid's changed case is only named, the header says the change.
void add_curves(LegendRows& rows, const ChartPoints& points, const ChartCaptions& captions) {
  std::size_t blocks = points.block_count();
  std::size_t shown = std::min(blocks, most_legend_curves / points.cases);
  for (std::size_t k = 0; k < shown; ++k) {
    std::size_t block = shown == 1 ? 0 : k * (blocks - 1) / (shown - 1);
    for (std::size_t c = 0; c < points.cases; ++c)
      rows.add(LegendSample::line, {ChartInk::curve, lane_colour(block, blocks, c == 1)}, {},
               captions.lane_name(points, block, c, blocks > 1));
  }
  if (shown < blocks) {
    // Built by appending, clear of GCC 12's false -Wrestrict.
    std::string all = "(";
    all += std::to_string(points.lane_count());
    all += " curves in all)";
    rows.add(LegendSample::none, {ChartInk::black}, {}, std::move(all));
  }
}

// Each band, in the first curve's colour.
void add_bands(LegendRows& rows, const ChartPoints& points, const ChartCaptions& captions) {
  for (std::size_t band = 0; band < points.bands.size(); ++band)
    rows.add(LegendSample::swatch, {ChartInk::curve_band, lane_colour(0, points.block_count(), false)}, {},
             captions.band_name(points, band));
}

// The marks that the chart holds.
void add_marks(LegendRows& rows, const ChartPoints& points) {
  struct MarkEntry {
    std::string_view glyph, name;
    bool is_present;
  };
  MarkEntry marks[] = {{beyond_fit_mark, beyond_fit_status, false},
                       {not_converged_mark, not_converged_status, false},
                       {tripped_mark, tripped_status, false},
                       {limits_not_met_mark, limits_not_met_status, false},
                       {failed_mark, unable_to_compute_text, false},
                       {unsolved_mark, no_solution_status, false}};
  for (PointFlags flags : points.flags) {
    std::string_view mark = mark_of(flags);
    for (MarkEntry& m : marks) m.is_present = m.is_present || m.glyph == mark;
  }
  for (const MarkEntry& m : marks)
    if (m.is_present) rows.add(LegendSample::glyph, {ChartInk::black}, m.glyph, std::string(m.name));
}

// The backpressure levels the chart shows: every curve's in the strip, or
// with --max-power (whose strip shows what bound the power) the given
// case's shading the panels of a single curve.
void add_levels(LegendRows& rows, const ChartPoints& points) {
  bool has_level[4] = {};
  const bool is_level_strip = !points.has_binding_strip;
  if (is_level_strip || points.block_count() == 1)
    for (std::size_t point = 0; point < points.point_count(); ++point)
      for (std::size_t c = 0; c < (is_level_strip ? points.cases : 1); ++c)
        has_level[points.flag(point, c).bp_level()] = true;
  for (int level = 1; level <= 3; ++level)
    if (has_level[level])
      rows.add(LegendSample::swatch, {static_cast<ChartInk>(static_cast<int>(ChartInk::bp_level_1) + level - 1)},
               {}, std::string(bp_level_names[level]));
}

// What bound the power, each kind the strip holds.
void add_bindings(LegendRows& rows, const ChartPoints& points, const std::vector<BindingLane>& kinds) {
  bool has_band[binding_band_count] = {};
  for (std::size_t point = 0; point < points.point_count(); ++point)
    for (std::size_t c = 0; c < points.cases; ++c)
      for (BindingLane lane : kinds) has_band[static_cast<std::size_t>(binding_band(points, point, c, lane))] = true;
  for (std::size_t band = 1; band < binding_band_count; ++band)
    if (has_band[band])
      rows.add(LegendSample::swatch, {static_cast<ChartInk>(binding_inks[band])}, {},
               binding_band_name(static_cast<BindingBand>(band), points.limits));
}

DisplayLegend legend_of(const ChartPoints& points, const ChartCaptions& captions, const PlotLayout& layout,
                        const std::vector<BindingLane>& kinds) {
  LegendRows rows(layout.legend);
  add_curves(rows, points, captions);
  add_bands(rows, points, captions);
  rows.skip_half();
  add_marks(rows, points);
  add_levels(rows, points);
  add_bindings(rows, points, kinds);
  return {layout.legend, std::move(rows).rows(layout.legend.bottom)};
}

}  // namespace

FilledRect legend_swatch(double y, Paint paint) {
  return {2, y - swatch_below, legend_sample_units - 2, y + swatch_above, paint};
}

ChartDisplay chart_display(const ChartPoints& points, const ChartCaptions& captions) {
  ChartDisplay display;
  const std::vector<BindingLane> kinds = binding_lanes(points);
  const std::size_t strip_lanes = points.lane_count() * std::max<std::size_t>(kinds.size(), 1);
  display.layout = plot_layout(points.figures.size(), strip_lanes, captions.computed_lines.size());
  const PlotLayout& layout = display.layout;

  // The header: the title, and the lines of what was computed under it.
  const PlotBox& header = layout.header;
  double y = header.top - header.bottom - title_text_units;
  display.title = {0, y, fitted_height(captions.title, title_text_units, header.right - header.left), captions.title};
  for (const std::string& line : captions.computed_lines) {
    y -= header_line_pitch;
    if (&line == &captions.computed_lines.front()) y -= 4;
    display.computed_lines.push_back({0, y, small_text_units, line});
  }

  // The x axis. A single row has its own span, so that no tick names a
  // row that is none.
  auto [x_low, x_high] = std::minmax_element(points.x.begin(), points.x.end());
  DisplayXAxis& x = display.x;
  x.window = plot_x_window(*x_low, *x_high);
  if (points.is_row_axis() && *x_low == *x_high) x.window = {*x_low - 0.5, *x_high + 0.5};
  double length_units = layout.strip.right - layout.strip.left;
  AxisCount count = points.is_row_axis() ? AxisCount::whole : AxisCount::any;
  x.step = readable_step(x.window, 8, length_units, body_text_units, count);
  x.is_listed = points.has_listed_x_ticks();
  if (points.is_time_axis) x.ticks = time_ticks(x.window, length_units, body_text_units);
  if (points.is_row_axis()) x.ticks = row_ticks(x.window, x.step);

  for (std::size_t place = 0; place < points.figures.size(); ++place)
    display.panels.push_back(panel_of(points, layout, x.window, place));
  display.strip = strip_of(points, captions, layout, x.window, kinds);
  display.legend = legend_of(points, captions, layout, kinds);
  return display;
}

}  // namespace corvale
