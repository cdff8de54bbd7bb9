#include "table/chart_renderer.h"

#include <plplot.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "table/chart_axis.h"
#include "table/chart_binding.h"
#include "table/chart_colours.h"
#include "table/chart_layout.h"
#include "table/chart_marks.h"
#include "table/chart_process.h"
#include "table/chart_time.h"
#include "table/table_output.h"

namespace corvale {
namespace {

// The page's resolution: a PNG has png_scale pixels to the page unit.
constexpr double page_dpi = 72;    // so that a page unit is a typographic point
constexpr double png_scale = 1.5;  // PNG pixels per page unit

// Line widths are in device units, and the cairo driver sizes its text in
// them too, whatever the page's resolution: both are scaled with a PNG's
// pixels. Set once per drawing, in the drawing process.
double device_scale = 1;
void line_width(double units) { plwidth(units * device_scale); }

// Text heights in page units, PLplot's (three quarters of the font size
// that SVG gives); PLplot takes millimetres.
constexpr double title_text_units = 12;
constexpr double body_text_units = 9;
constexpr double small_text_units = 8;
constexpr double mark_text_units = 9;
constexpr double units_per_mm = page_dpi / 25.4;

// Colours of cmap0.
enum Colour : PLINT {
  white = 0,
  black,
  grid_grey,
  header_grey,
  bp_level_1,
  bp_level_2,
  bp_level_3,
  bp_shade_1,
  bp_shade_2,
  bp_shade_3,
  bound_bp,
  bound_rise,
  bound_outlet,
  stopped_not_converged,
  stopped_unable_to_compute,
  shutdown,
  lane_slot,      // set to each curve's colour in turn
  band_slot,      // set to each curve's colour in turn, see-through, for its bands
  colour_count,
};
// No band at a point.
constexpr PLINT no_band = -1;
struct PaletteEntry {
  Colour index;
  PlotColour rgb;
  double alpha;
};
constexpr PaletteEntry palette[] = {
    {white, {255, 255, 255}, 1},       {black, {0, 0, 0}, 1},
    {grid_grey, {214, 214, 214}, 1},   {header_grey, {70, 70, 70}, 1},
    {bp_level_1, {240, 215, 90}, 1},   {bp_level_2, {240, 150, 70}, 1},
    {bp_level_3, {205, 50, 40}, 1},    {bp_shade_1, {240, 215, 90}, 0.22},
    {bp_shade_2, {240, 150, 70}, 0.22}, {bp_shade_3, {205, 50, 40}, 0.22},
    // What bound the power: hues apart from the levels' and the curves'.
    {bound_bp, {204, 121, 167}, 1},    {bound_rise, {0, 158, 115}, 1},
    {bound_outlet, {86, 180, 233}, 1}, {stopped_not_converged, {170, 170, 170}, 1},
    {stopped_unable_to_compute, {85, 85, 85}, 1}, {shutdown, {213, 94, 0}, 1},
    {lane_slot, {0, 0, 0}, 1},         {band_slot, {0, 0, 0}, 1},
};

// How opaque a fitted input's band is over its curve's panel, and how wide
// the band of a row alone is, page units.
constexpr double band_alpha = 0.25;
constexpr double lone_band_units = 1.6;

// The colour of each BindingBand, in its order; none for no band.
constexpr PLINT binding_colours[binding_band_count] = {
    no_band, bound_bp, bound_rise, bound_outlet, stopped_not_converged, stopped_unable_to_compute, shutdown};

PLINT binding_colour(BindingBand band) { return binding_colours[static_cast<std::size_t>(band)]; }

// The colour of a backpressure level from `base`, the colour of level 1;
// none for level 0.
PLINT level_colour(PointFlags flags, PLINT base) {
  int level = flags.bp_level();
  return level > 0 ? base + level - 1 : no_band;
}

// What the backpressure levels mean, for the legend.
constexpr std::string_view bp_level_names[] = {"", "BP 1: above recommended", "BP 2: high backpressure",
                                               "BP 3: reactor trip"};

// Most curves the legend names one by one; beyond that it names some.
constexpr std::size_t most_legend_curves = 8;

// The legend's entries, page units: the distance from one to the next, the
// width of a curve's sample line and where the text starts.
constexpr double legend_row = 19;
constexpr double legend_sample = 26;
constexpr double legend_text_at = 34;

// ---------------------------------------------------------------------------
// Text

// Sets the height of the text that follows, in page units.
void text_height(double units) { plschr(units * device_scale / units_per_mm, 1.0); }

// Sets the height of text that must fit in `width_units`: `units`, or less
// for a longer text, down to two thirds of it (beyond which it is cut).
void fitted_text_height(std::string_view text, double units, double width_units) {
  double width = text_width_units(text, units);
  double fitted = width > width_units ? units * width_units / width : units;
  text_height(std::max(fitted, units * 2 / 3));
}

// PLplot reads '#' as the start of an escape; a '#' of ours is doubled.
std::string plplot_text(std::string_view text) {
  std::string escaped;
  for (char ch : text) {
    escaped += ch;
    if (ch == '#') escaped += '#';
  }
  return escaped;
}

// ---------------------------------------------------------------------------
// Ticks

struct TickSteps {
  double x, y;  // axis units
};

void tick_label(PLINT axis, PLFLT value, char* label, PLINT length, PLPointer data) {
  const TickSteps& steps = *static_cast<const TickSteps*>(data);
  std::string text = tick_text(value, axis == PL_X_AXIS ? steps.x : steps.y);
  std::snprintf(label, static_cast<std::size_t>(length), "%s", text.c_str());
}

// ---------------------------------------------------------------------------
// PLplot's devices

// PLplot's fatal errors end the drawing process at once, with the reason.
int on_plplot_fatal(PLCHAR_VECTOR message) {
  write_all(STDERR_FILENO, std::string("PLplot: ") + (message ? message : "fatal error") + "\n");
  ::_exit(1);
}

bool has_plplot_device(std::string_view name) {
  constexpr int most_devices = 256;
  std::vector<PLCHAR_VECTOR> menus(most_devices), names(most_devices);
  PLCHAR_VECTOR* menu_list = menus.data();
  PLCHAR_VECTOR* name_list = names.data();
  int count = most_devices;
  plgDevs(&menu_list, &name_list, &count);
  for (int i = 0; i < count; ++i)
    if (name_list[i] && name == name_list[i]) return true;
  return false;
}

// The legend's entries, top down, each a sample at the left and a text
// right of it.
struct LegendRows {
  double width;  // the legend's, page units
  double y;      // the next entry's baseline, page units above the legend's foot

  // The entry's text, fitted to the width; the next entry goes a row down.
  void text(std::string_view text) {
    plcol0(black);
    fitted_text_height(text, body_text_units, width - legend_text_at);
    plptex(legend_text_at, y, 1, 0, 0, plplot_text(text).c_str());
    y -= legend_row;
  }
};

// ---------------------------------------------------------------------------
// The chart

// Where everything stands, worked out before anything is drawn.
struct Frame {
  std::vector<BindingLane> binding_lanes;  // each curve's lanes with --max-power; none: the levels' strip
  PlotLayout layout;
  PlotWindow x_window;
  std::vector<PlotWindow> y_windows;
  double x_step;                  // x ticks by step, in the x unit
  std::vector<AxisTick> x_ticks;  // x ticks by list, of a time or row axis
};

class ChartRenderer {
 public:
  ChartRenderer(const ChartPoints& chart_points, const ChartCaptions& chart_captions)
      : points(chart_points), captions(chart_captions) {}

  void draw(std::FILE* out, PlotFormat format) const;

 private:
  const ChartPoints& points;
  const ChartCaptions& captions;

  Frame frame() const;
  void set_viewport(const Frame& f, const PlotBox& box) const;
  void draw_header(const Frame& f) const;
  void draw_x_grid(const Frame& f, PlotWindow y) const;
  template <class ColourOf>
  void draw_bands(const Frame& f, std::size_t block, double y_low, double y_high, ColourOf colour_of) const;
  void draw_panel(const Frame& f, std::size_t panel) const;
  void draw_curve(const Frame& f, std::size_t panel, std::size_t block, std::size_t c) const;
  void draw_fit_band(const Frame& f, std::size_t band, std::size_t block) const;
  double mark_y(const Frame& f, std::size_t panel, double figure) const;
  std::size_t strip_lane_count(const Frame& f) const;
  void draw_strip(const Frame& f) const;
  bool draw_level_lanes(const Frame& f) const;
  bool draw_binding_lanes(const Frame& f) const;
  void draw_lane_names(const Frame& f) const;
  std::string strip_lane_name(const Frame& f, std::size_t lane) const;
  void draw_legend(const Frame& f) const;
  void draw_legend_curves(LegendRows& rows) const;
  void draw_legend_bands(LegendRows& rows) const;
  void draw_legend_marks(LegendRows& rows) const;
  void draw_legend_levels(LegendRows& rows) const;
  void draw_legend_bindings(const Frame& f, LegendRows& rows) const;
  void select_lane_colour(std::size_t block, std::size_t c) const;
  void select_band_colour(std::size_t block) const;
};

Frame ChartRenderer::frame() const {
  Frame f;
  f.binding_lanes = binding_lanes(points);
  f.layout = plot_layout(points.figures.size(), strip_lane_count(f), captions.computed_lines.size());
  auto [x_low, x_high] = std::minmax_element(points.x.begin(), points.x.end());
  f.x_window = plot_x_window(*x_low, *x_high);
  // A single row has its own span, so that no tick names a row that is none.
  if (points.is_row_axis() && *x_low == *x_high) f.x_window = {*x_low - 0.5, *x_high + 0.5};
  for (std::size_t panel = 0; panel < points.figures.size(); ++panel) f.y_windows.push_back(points.y_window(panel));
  double length_units = f.layout.strip.right - f.layout.strip.left;
  AxisCount count = points.is_row_axis() ? AxisCount::whole : AxisCount::any;
  f.x_step = readable_step(f.x_window, 8, length_units, body_text_units, count);
  if (points.is_time_axis) f.x_ticks = time_ticks(f.x_window, length_units, body_text_units);
  if (points.is_row_axis()) f.x_ticks = row_ticks(f.x_window, f.x_step);
  return f;
}

void ChartRenderer::set_viewport(const Frame& f, const PlotBox& box) const {
  plvpor(box.left / f.layout.page_width, box.right / f.layout.page_width, box.bottom / f.layout.page_height,
         box.top / f.layout.page_height);
}

void ChartRenderer::draw_header(const Frame& f) const {
  const PlotBox& box = f.layout.header;
  set_viewport(f, box);
  plwind(0, box.right - box.left, 0, box.top - box.bottom);
  double y = box.top - box.bottom - title_text_units;
  plcol0(black);
  fitted_text_height(captions.title, title_text_units, box.right - box.left);
  plptex(0, y, 1, 0, 0, plplot_text(captions.title).c_str());
  plcol0(header_grey);
  text_height(small_text_units);
  for (const std::string& line : captions.computed_lines) {
    y -= header_line_pitch;
    if (&line == &captions.computed_lines.front()) y -= 4;
    plptex(0, y, 1, 0, 0, plplot_text(line).c_str());
  }
}

// Vertical grid lines at the x ticks, from `y.low` to `y.high`.
void ChartRenderer::draw_x_grid(const Frame& f, PlotWindow y) const {
  plcol0(grid_grey);
  line_width(0.5);
  if (points.has_listed_x_ticks()) {
    for (const AxisTick& t : f.x_ticks) pljoin(t.x, y.low, t.x, y.high);
  } else {
    plbox("g", f.x_step, 0, "", 0, 0);
  }
}

// One curve's bands as rectangles from `y_low` to `y_high`, each point in
// the colour `colour_of(point)` gives (none for no_band): each point's
// span reaches halfway to its neighbours (as far beyond an end point as to
// its one neighbour; PLplot clips the rest), and equal neighbours join.
template <class ColourOf>
void ChartRenderer::draw_bands(const Frame& f, std::size_t block, double y_low, double y_high,
                               ColourOf colour_of) const {
  std::size_t first = points.block_starts[block], end = points.block_end(block);
  auto edge_before = [&](std::size_t point) {
    if (point > first) return (points.x[point - 1] + points.x[point]) / 2;
    if (end - first < 2) return f.x_window.low;
    return points.x[first] - (points.x[first + 1] - points.x[first]) / 2;
  };
  auto edge_after = [&](std::size_t point) {
    if (point + 1 < end) return (points.x[point] + points.x[point + 1]) / 2;
    if (end - first < 2) return f.x_window.high;
    return points.x[point] + (points.x[point] - points.x[point - 1]) / 2;
  };
  std::size_t run_start = first;
  PLINT colour = colour_of(first);
  for (std::size_t point = first + 1; point <= end; ++point) {
    PLINT next = point < end ? colour_of(point) : no_band;
    if (point < end && next == colour) continue;
    if (colour != no_band) {
      PLFLT left = edge_before(run_start), right = edge_after(point - 1);
      PLFLT xs[4] = {left, right, right, left};
      PLFLT ys[4] = {y_low, y_low, y_high, y_high};
      plcol0(colour);
      plfill(4, xs, ys);
    }
    run_start = point;
    colour = next;
  }
}

void ChartRenderer::select_lane_colour(std::size_t block, std::size_t c) const {
  PlotColour rgb = lane_colour(block, points.block_count(), c == 1);
  plscol0(lane_slot, rgb.red, rgb.green, rgb.blue);
  plcol0(lane_slot);
}

// The given case's curve colour of `block`, see-through: bands are the
// given case's alone.
void ChartRenderer::select_band_colour(std::size_t block) const {
  PlotColour rgb = lane_colour(block, points.block_count(), false);
  plscol0a(band_slot, rgb.red, rgb.green, rgb.blue, band_alpha);
  plcol0(band_slot);
}

// Where a mark of `figure` stands on panel `panel`'s y axis: at its value,
// or, for a value beyond the axis (a trip's zero output), on the edge it
// lies beyond, by half a mark inside, so that the frame shows it whole.
double ChartRenderer::mark_y(const Frame& f, std::size_t panel, double figure) const {
  const PlotWindow& y = f.y_windows[panel];
  const PlotBox& box = f.layout.panels[panel];
  double inset = mark_text_units / 2 * (y.high - y.low) / (box.top - box.bottom);
  if (figure < y.low) return y.low + inset;
  if (figure > y.high) return y.high - inset;
  return figure;
}

// One curve: its sound rows joined by lines, each other row a mark that
// breaks the line, in row order.
void ChartRenderer::draw_curve(const Frame& f, std::size_t panel, std::size_t block, std::size_t c) const {
  select_lane_colour(block, c);
  // A line over more points than the panel is wide is drawn finer.
  double panel_width = f.layout.panels[panel].right - f.layout.panels[panel].left;
  double point_count = static_cast<double>(points.block_end(block) - points.block_starts[block]);
  double curve_width = point_count > panel_width ? 0.8 : 1.6;
  std::vector<PLFLT> run_x, run_y;
  auto flush = [&] {
    if (run_x.size() >= 2) {
      line_width(curve_width);
      plline(static_cast<PLINT>(run_x.size()), run_x.data(), run_y.data());
    } else if (run_x.size() == 1) {
      plstring(1, run_x.data(), run_y.data(), std::string(lone_point_mark).c_str());
    }
    run_x.clear();
    run_y.clear();
  };
  text_height(mark_text_units);
  for (std::size_t point = points.block_starts[block]; point < points.block_end(block); ++point) {
    std::string_view mark = mark_of(points.flag(point, c));
    bool is_drawable_here = points.is_drawable(point, c, panel);
    if (mark.empty() && is_drawable_here) {
      run_x.push_back(points.x[point]);
      run_y.push_back(points.value(point, c, panel));
      continue;
    }
    flush();
    if (mark.empty()) mark = failed_mark;  // a figure that is no number
    PLFLT px = points.x[point];
    PLFLT py =
        is_drawable_here ? mark_y(f, panel, points.value(point, c, panel)) : failed_mark_y(f.y_windows[panel]);
    plstring(1, &px, &py, std::string(mark).c_str());
  }
  flush();
}

// A band of one curve: each run of rows that have both edges filled from
// its high edge, row by row, back along its low one; a row alone is a bar
// as wide as a curve's line. A row without figures, or whose edges could
// not be found, breaks the band.
void ChartRenderer::draw_fit_band(const Frame& f, std::size_t band, std::size_t block) const {
  const std::size_t panel = points.bands[band].panel;
  const PlotBox& box = f.layout.panels[panel];
  const double lone_half_width = lone_band_units / 2 * (f.x_window.high - f.x_window.low) / (box.right - box.left);
  select_band_colour(block);
  // The run's corners, x and point, left to right: a row alone stands
  // for a run from half a bar's width before it to as far after it.
  std::vector<std::pair<PLFLT, std::size_t>> run;
  auto flush = [&] {
    if (run.size() == 1) {
      const auto [at, point] = run.front();
      run = {{at - lone_half_width, point}, {at + lone_half_width, point}};
    }
    std::vector<PLFLT> xs, ys;
    for (const auto& [at, point] : run) {
      xs.push_back(at);
      ys.push_back(points.band_edge(point, band, true));
    }
    for (auto corner = run.rbegin(); corner != run.rend(); ++corner) {
      xs.push_back(corner->first);
      ys.push_back(points.band_edge(corner->second, band, false));
    }
    if (!run.empty()) plfill(static_cast<PLINT>(xs.size()), xs.data(), ys.data());
    run.clear();
  };
  for (std::size_t point = points.block_starts[block]; point < points.block_end(block); ++point) {
    const bool has_band = points.is_drawable(point, 0, panel) && std::isfinite(points.band_edge(point, band, false)) &&
                          std::isfinite(points.band_edge(point, band, true));
    if (has_band)
      run.emplace_back(points.x[point], point);
    else
      flush();
  }
  flush();
}

void ChartRenderer::draw_panel(const Frame& f, std::size_t panel) const {
  const PlotWindow& y = f.y_windows[panel];
  set_viewport(f, f.layout.panels[panel]);
  plwind(f.x_window.low, f.x_window.high, y.low, y.high);
  if (points.block_count() == 1)
    draw_bands(f, 0, y.low, y.high,
               [this](std::size_t point) { return level_colour(points.flag(point, 0), bp_shade_1); });
  TickSteps steps{f.x_step, nice_step(y.high - y.low, 5)};
  double title_units = widest_tick_units(y.low, y.high, steps.y, body_text_units) + body_text_units * 2;
  draw_x_grid(f, y);
  plbox("", 0, 0, "g", steps.y, 0);
  plcol0(black);
  line_width(1);
  plslabelfunc(tick_label, &steps);
  text_height(body_text_units);
  plbox(points.has_listed_x_ticks() ? "bc" : "bcst", f.x_step, 0, "bcnstvo", steps.y, 0);
  plslabelfunc(nullptr, nullptr);
  std::string title = figure_title(points.figures[panel]);
  plmtex("l", title_units / body_text_units, 0.5, 0.5, plplot_text(title).c_str());
  // Bands under every curve.
  for (std::size_t band = 0; band < points.bands.size(); ++band)
    if (points.bands[band].panel == panel)
      for (std::size_t block = 0; block < points.block_count(); ++block) draw_fit_band(f, band, block);
  for (std::size_t block = 0; block < points.block_count(); ++block)
    for (std::size_t c = 0; c < points.cases; ++c)
      if (points.has_curve(panel, c)) draw_curve(f, panel, block, c);
}

// The strip's lanes: one per curve, or with --max-power a group of one
// per kind of limit for each curve.
std::size_t ChartRenderer::strip_lane_count(const Frame& f) const {
  return points.lane_count() * std::max<std::size_t>(f.binding_lanes.size(), 1);
}

void ChartRenderer::draw_strip(const Frame& f) const {
  double lanes = static_cast<double>(strip_lane_count(f));
  set_viewport(f, f.layout.strip);
  plwind(f.x_window.low, f.x_window.high, 0, lanes);
  // A band's edge, drawn in its colour, keeps a lone hour of a year wide
  // enough to see.
  line_width(1);
  const bool has_band = f.binding_lanes.empty() ? draw_level_lanes(f) : draw_binding_lanes(f);
  draw_x_grid(f, {0, lanes});
  plcol0(black);
  line_width(1);
  text_height(body_text_units);
  TickSteps steps{f.x_step, 1};
  if (points.has_listed_x_ticks()) {
    plbox("bc", 0, 0, "bc", 0, 0);
    double span = f.x_window.high - f.x_window.low;
    for (const AxisTick& t : f.x_ticks) {
      plmtex("b", 1.3, (t.x - f.x_window.low) / span, 0.5, t.text.c_str());
    }
  } else {
    plslabelfunc(tick_label, &steps);
    plbox("bcinto", f.x_step, 0, "bc", 0, 0);
    plslabelfunc(nullptr, nullptr);
  }
  plmtex("b", 3.4, 0.5, 0.5, plplot_text(captions.x_title).c_str());
  if (!has_band) {
    plcol0(header_grey);
    text_height(small_text_units);
    plptex((f.x_window.low + f.x_window.high) / 2, lanes / 2, 1, 0, 0.5,
           f.binding_lanes.empty() ? "no backpressure alarm" : "no limit binds");
    plcol0(black);
  }
  draw_lane_names(f);
}

// Each curve's backpressure levels, a lane each. Returns whether any
// level was drawn.
bool ChartRenderer::draw_level_lanes(const Frame& f) const {
  double lanes = static_cast<double>(points.lane_count());
  for (std::size_t block = 0; block < points.block_count(); ++block)
    for (std::size_t c = 0; c < points.cases; ++c) {
      double top = lanes - static_cast<double>(block * points.cases + c);
      draw_bands(f, block, top - 1, top,
                 [this, c](std::size_t point) { return level_colour(points.flag(point, c), bp_level_1); });
    }
  return std::any_of(points.flags.begin(), points.flags.end(), [](PointFlags fl) { return fl.bp_level() > 0; });
}

// Each curve's group of lanes, one per kind of limit, with a line between
// the groups. Returns whether anything bound.
bool ChartRenderer::draw_binding_lanes(const Frame& f) const {
  const std::size_t kinds = f.binding_lanes.size();
  double lanes = static_cast<double>(strip_lane_count(f));
  bool has_band = false;
  for (std::size_t block = 0; block < points.block_count(); ++block)
    for (std::size_t c = 0; c < points.cases; ++c)
      for (std::size_t k = 0; k < kinds; ++k) {
        double top = lanes - static_cast<double>((block * points.cases + c) * kinds + k);
        draw_bands(f, block, top - 1, top, [&, c, k](std::size_t point) {
          PLINT colour = binding_colour(binding_band(points, point, c, f.binding_lanes[k]));
          has_band = has_band || colour != no_band;
          return colour;
        });
      }
  plcol0(grid_grey);
  line_width(0.5);
  for (std::size_t curve = 1; curve < points.lane_count(); ++curve) {
    double y = lanes - static_cast<double>(curve * kinds);
    pljoin(f.x_window.low, y, f.x_window.high, y);
  }
  return has_band;
}

// Lane names left of the strip: all when they fit, else the first and the
// last. A binding strip whose lanes do not all fit names each curve's
// group instead, when the groups fit.
void ChartRenderer::draw_lane_names(const Frame& f) const {
  const std::size_t count = strip_lane_count(f);
  const double height = f.layout.strip.top - f.layout.strip.bottom;
  const bool has_room = height >= static_cast<double>(count) * strip_lane_height;
  const std::size_t per_group = std::max<std::size_t>(f.binding_lanes.size(), 1);
  const bool names_groups = !has_room && per_group > 1 &&
                            height >= static_cast<double>(points.lane_count()) * strip_lane_height;
  auto name_at = [&](std::string_view name, double from_top) {
    fitted_text_height(name, small_text_units, f.layout.strip.left - 8);
    plmtex("lv", 0.6, 1 - from_top / static_cast<double>(count), 1.0, plplot_text(name).c_str());
  };
  if (names_groups) {
    for (std::size_t curve = 0; curve < points.lane_count(); ++curve)
      name_at(captions.lane_name(points, curve / points.cases, curve % points.cases, true),
              (static_cast<double>(curve) + 0.5) * static_cast<double>(per_group));
    return;
  }
  for (std::size_t lane = 0; lane < count; ++lane) {
    if (!has_room && lane != 0 && lane + 1 != count) continue;
    name_at(strip_lane_name(f, lane), static_cast<double>(lane) + 0.5);
  }
}

// A lane's name: its curve's (none for a single curve's levels: "BP
// level"), and with --max-power its kind of limit after it.
std::string ChartRenderer::strip_lane_name(const Frame& f, std::size_t lane) const {
  const std::size_t per_group = std::max<std::size_t>(f.binding_lanes.size(), 1);
  const std::size_t curve = lane / per_group;
  std::string name;
  if (points.lane_count() > 1) name = captions.lane_name(points, curve / points.cases, curve % points.cases, true);
  if (f.binding_lanes.empty()) return name.empty() ? "BP level" : name;
  if (!name.empty()) name += ": ";
  name += binding_lane_name(f.binding_lanes[lane % per_group], points.limits);
  return name;
}

void ChartRenderer::draw_legend(const Frame& f) const {
  const PlotBox& box = f.layout.legend;
  set_viewport(f, box);
  double width = box.right - box.left, height = box.top - box.bottom;
  plwind(0, width, 0, height);
  LegendRows rows{width, height - 10};
  text_height(body_text_units);
  draw_legend_curves(rows);
  draw_legend_bands(rows);
  rows.y -= legend_row / 2;
  draw_legend_marks(rows);
  draw_legend_levels(rows);
  draw_legend_bindings(f, rows);
}

// Curves: every one, or those of evenly chosen outer values of a large
// grid. A grid's changed case is only named, the header says the change.
void ChartRenderer::draw_legend_curves(LegendRows& rows) const {
  std::size_t blocks = points.block_count();
  std::size_t shown = std::min(blocks, most_legend_curves / points.cases);
  for (std::size_t k = 0; k < shown; ++k) {
    std::size_t block = shown == 1 ? 0 : k * (blocks - 1) / (shown - 1);
    for (std::size_t c = 0; c < points.cases; ++c) {
      select_lane_colour(block, c);
      line_width(2);
      pljoin(0, rows.y, legend_sample, rows.y);
      rows.text(captions.lane_name(points, block, c, blocks > 1));
    }
  }
  if (shown < blocks) {
    // Built by appending, clear of GCC 12's false -Wrestrict.
    std::string all = "(";
    all += std::to_string(points.lane_count());
    all += " curves in all)";
    rows.text(all);
  }
}

// A colour's sample in the legend, a block beside the entry's text.
void legend_swatch(const LegendRows& rows, PLINT colour) {
  PLFLT xs[4] = {2, legend_sample - 2, legend_sample - 2, 2};
  PLFLT ys[4] = {rows.y - 5, rows.y - 5, rows.y + 6, rows.y + 6};
  plcol0(colour);
  plfill(4, xs, ys);
}

// Each band, in the first curve's colour.
void ChartRenderer::draw_legend_bands(LegendRows& rows) const {
  for (std::size_t band = 0; band < points.bands.size(); ++band) {
    select_band_colour(0);
    legend_swatch(rows, band_slot);
    rows.text(captions.band_name(points, band));
  }
}

// The marks that the chart holds.
void ChartRenderer::draw_legend_marks(LegendRows& rows) const {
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
  for (const MarkEntry& m : marks) {
    if (!m.is_present) continue;
    PLFLT mx = legend_sample / 2, my = rows.y;
    plcol0(black);
    text_height(mark_text_units);
    plstring(1, &mx, &my, std::string(m.glyph).c_str());
    rows.text(m.name);
  }
}

// The backpressure levels the chart shows: every curve's in the strip, or
// with --max-power (whose strip shows what bound the power) the given
// case's shading the panels of a single curve.
void ChartRenderer::draw_legend_levels(LegendRows& rows) const {
  bool has_level[4] = {};
  const bool is_level_strip = !points.is_max_power;
  if (is_level_strip || points.block_count() == 1)
    for (std::size_t point = 0; point < points.point_count(); ++point)
      for (std::size_t c = 0; c < (is_level_strip ? points.cases : 1); ++c)
        has_level[points.flag(point, c).bp_level()] = true;
  for (int level = 1; level <= 3; ++level) {
    if (!has_level[level]) continue;
    legend_swatch(rows, bp_level_1 + level - 1);
    rows.text(bp_level_names[level]);
  }
}

// What bound the power, each kind the strip holds.
void ChartRenderer::draw_legend_bindings(const Frame& f, LegendRows& rows) const {
  bool has_band[binding_band_count] = {};
  for (std::size_t point = 0; point < points.point_count(); ++point)
    for (std::size_t c = 0; c < points.cases; ++c)
      for (BindingLane lane : f.binding_lanes)
        has_band[static_cast<std::size_t>(binding_band(points, point, c, lane))] = true;
  for (std::size_t band = 1; band < binding_band_count; ++band) {
    if (!has_band[band]) continue;
    legend_swatch(rows, binding_colours[band]);
    rows.text(binding_band_name(static_cast<BindingBand>(band), points.limits));
  }
}

void ChartRenderer::draw(std::FILE* out, PlotFormat format) const {
  Frame f = frame();
  plsexit(on_plplot_fatal);
  plsdev(std::string(plot_device(format)).c_str());
  plsfile(out);
  // A PNG has pixels for page units, half as many again, so that its text
  // stays readable when a page shows it smaller; an SVG or a PDF scales by
  // itself.
  double scale = format == PlotFormat::png ? png_scale : 1;
  device_scale = scale;
  plspage(page_dpi * scale, page_dpi * scale, static_cast<PLINT>(f.layout.page_width * scale),
          static_cast<PLINT>(f.layout.page_height * scale), 0, 0);
  plscmap0n(colour_count);
  for (const PaletteEntry& e : palette) plscol0a(e.index, e.rgb.red, e.rgb.green, e.rgb.blue, e.alpha);
  plinit();
  pladv(0);
  draw_header(f);
  for (std::size_t panel = 0; panel < points.figures.size(); ++panel) draw_panel(f, panel);
  draw_strip(f);
  draw_legend(f);
  plend();
}

}  // namespace

bool has_plot_device(PlotFormat format) {
  plsexit(on_plplot_fatal);
  return has_plplot_device(plot_device(format));
}

void render_chart(std::FILE* out, PlotFormat format, const ChartPoints& points, const ChartCaptions& captions) {
  ChartRenderer(points, captions).draw(out, format);
}

}  // namespace corvale
