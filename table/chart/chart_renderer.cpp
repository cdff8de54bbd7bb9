#include "table/chart/chart_renderer.h"

#include <plplot.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "table/chart/chart_axis.h"
#include "table/chart/chart_colours.h"
#include "table/chart/chart_layout.h"
#include "table/chart/chart_process.h"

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

// Text heights are in page units, PLplot's (three quarters of the font
// size that SVG gives); PLplot takes millimetres.
constexpr double units_per_mm = page_dpi / 25.4;

// ---------------------------------------------------------------------------
// Text

// Sets the height of the text that follows, in page units.
void text_height(double units) { plschr(units * device_scale / units_per_mm, 1.0); }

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

// ---------------------------------------------------------------------------
// Colours

// The palette's slots: one per ink, the last two set to each curve's
// colour in turn.
PLINT slot_of(ChartInk ink) { return static_cast<PLINT>(ink); }

// Makes `paint` the colour of what follows: a curve's colour is first set
// into its slot (its band's see-through).
void use_paint(const Paint& paint) {
  if (paint.ink == ChartInk::curve) plscol0(slot_of(paint.ink), paint.rgb.red, paint.rgb.green, paint.rgb.blue);
  if (paint.ink == ChartInk::curve_band)
    plscol0a(slot_of(paint.ink), paint.rgb.red, paint.rgb.green, paint.rgb.blue, band_alpha);
  plcol0(slot_of(paint.ink));
}

void fill_rect(const FilledRect& r) {
  PLFLT xs[4] = {r.left, r.right, r.right, r.left};
  PLFLT ys[4] = {r.bottom, r.bottom, r.top, r.top};
  plfill(4, xs, ys);
}

// ---------------------------------------------------------------------------
// The chart

class ChartRenderer {
 public:
  explicit ChartRenderer(const ChartDisplay& chart_display) : display(chart_display) {}

  void draw(std::FILE* out, PlotFormat format) const;

 private:
  const ChartDisplay& display;

  void set_viewport(const PlotBox& box) const;
  void draw_header() const;
  void draw_x_grid(PlotWindow y) const;
  void draw_rects(const std::vector<FilledRect>& rects) const;
  void draw_panel(const DisplayPanel& panel) const;
  void draw_curve(const DisplayCurve& curve) const;
  void draw_strip() const;
  void draw_legend() const;
};

void ChartRenderer::set_viewport(const PlotBox& box) const {
  const PlotLayout& layout = display.layout;
  plvpor(box.left / layout.page_width, box.right / layout.page_width, box.bottom / layout.page_height,
         box.top / layout.page_height);
}

void ChartRenderer::draw_header() const {
  const PlotBox& box = display.layout.header;
  set_viewport(box);
  plwind(0, box.right - box.left, 0, box.top - box.bottom);
  plcol0(slot_of(ChartInk::black));
  text_height(display.title.height_units);
  plptex(display.title.x, display.title.y, 1, 0, 0, plplot_text(display.title.text).c_str());
  plcol0(slot_of(ChartInk::header_grey));
  text_height(small_text_units);
  for (const PlacedText& line : display.computed_lines) plptex(line.x, line.y, 1, 0, 0, plplot_text(line.text).c_str());
}

// Vertical grid lines at the x ticks, from `y.low` to `y.high`.
void ChartRenderer::draw_x_grid(PlotWindow y) const {
  plcol0(slot_of(ChartInk::grid_grey));
  line_width(0.5);
  if (display.x.is_listed) {
    for (const AxisTick& t : display.x.ticks) pljoin(t.x, y.low, t.x, y.high);
  } else {
    plbox("g", display.x.step, 0, "", 0, 0);
  }
}

void ChartRenderer::draw_rects(const std::vector<FilledRect>& rects) const {
  for (const FilledRect& r : rects) {
    use_paint(r.paint);
    fill_rect(r);
  }
}

// One curve: its lines and marks in row order.
void ChartRenderer::draw_curve(const DisplayCurve& curve) const {
  use_paint({ChartInk::curve, curve.rgb});
  text_height(mark_text_units);
  for (const CurvePiece& piece : curve.pieces) {
    if (piece.glyph.empty()) {
      line_width(curve.line_width);
      plline(static_cast<PLINT>(piece.xs.size()), piece.xs.data(), piece.ys.data());
    } else {
      plstring(1, piece.xs.data(), piece.ys.data(), std::string(piece.glyph).c_str());
    }
  }
}

void ChartRenderer::draw_panel(const DisplayPanel& panel) const {
  const PlotWindow& x = display.x.window;
  const PlotWindow& y = panel.y;
  set_viewport(panel.box);
  plwind(x.low, x.high, y.low, y.high);
  draw_rects(panel.shading);
  TickSteps steps{display.x.step, panel.y_step};
  draw_x_grid(y);
  plbox("", 0, 0, "g", steps.y, 0);
  plcol0(slot_of(ChartInk::black));
  line_width(1);
  plslabelfunc(tick_label, &steps);
  text_height(body_text_units);
  plbox(display.x.is_listed ? "bc" : "bcst", display.x.step, 0, "bcnstvo", steps.y, 0);
  plslabelfunc(nullptr, nullptr);
  plmtex("l", panel.y_title_offset, 0.5, 0.5, plplot_text(panel.y_title).c_str());
  for (const DisplayBand& band : panel.bands) {
    use_paint({ChartInk::curve_band, band.rgb});
    for (const Polygon& run : band.runs) plfill(static_cast<PLINT>(run.xs.size()), run.xs.data(), run.ys.data());
  }
  for (const DisplayCurve& curve : panel.curves) draw_curve(curve);
}

void ChartRenderer::draw_strip() const {
  const DisplayStrip& strip = display.strip;
  const PlotWindow& x = display.x.window;
  set_viewport(strip.box);
  plwind(x.low, x.high, 0, strip.lane_count);
  // A band's edge, drawn in its colour, keeps a lone hour of a year wide
  // enough to see.
  line_width(1);
  bool is_binding = false;
  for (const StripLane& lane : strip.lanes) {
    draw_rects(lane.fills);
    is_binding = is_binding || lane.limit.has_value();
  }
  if (is_binding) {
    plcol0(slot_of(ChartInk::grid_grey));
    line_width(0.5);
    for (double y : strip.group_lines) pljoin(x.low, y, x.high, y);
  }
  draw_x_grid({0, strip.lane_count});
  plcol0(slot_of(ChartInk::black));
  line_width(1);
  text_height(body_text_units);
  TickSteps steps{display.x.step, 1};
  if (display.x.is_listed) {
    plbox("bc", 0, 0, "bc", 0, 0);
    double span = x.high - x.low;
    for (const AxisTick& t : display.x.ticks) plmtex("b", 1.3, (t.x - x.low) / span, 0.5, t.text.c_str());
  } else {
    plslabelfunc(tick_label, &steps);
    plbox("bcinto", display.x.step, 0, "bc", 0, 0);
    plslabelfunc(nullptr, nullptr);
  }
  plmtex("b", 3.4, 0.5, 0.5, plplot_text(strip.x_title).c_str());
  if (strip.empty_note) {
    const PlacedText& note = *strip.empty_note;
    plcol0(slot_of(ChartInk::header_grey));
    text_height(note.height_units);
    plptex(note.x, note.y, 1, 0, 0.5, note.text.c_str());
    plcol0(slot_of(ChartInk::black));
  }
  for (const LaneLabel& label : strip.labels) {
    text_height(label.height_units);
    plmtex("lv", 0.6, label.at, 1.0, plplot_text(label.text).c_str());
  }
}

void ChartRenderer::draw_legend() const {
  const PlotBox& box = display.legend.box;
  set_viewport(box);
  plwind(0, box.right - box.left, 0, box.top - box.bottom);
  text_height(body_text_units);
  for (const LegendRow& row : display.legend.rows) {
    PLFLT y = row.text.y;
    switch (row.sample) {
      case LegendSample::line:
        use_paint(row.paint);
        line_width(2);
        pljoin(0, y, legend_sample_units, y);
        break;
      case LegendSample::swatch:
        // A curve's band sets its slot first.
        if (row.paint.ink == ChartInk::curve_band) use_paint(row.paint);
        plcol0(slot_of(row.paint.ink));
        fill_rect(legend_swatch(y, row.paint));
        break;
      case LegendSample::glyph: {
        PLFLT x = legend_sample_units / 2;
        plcol0(slot_of(ChartInk::black));
        text_height(mark_text_units);
        plstring(1, &x, &y, std::string(row.glyph).c_str());
        break;
      }
      case LegendSample::none: break;
    }
    plcol0(slot_of(ChartInk::black));
    text_height(row.text.height_units);
    plptex(row.text.x, y, 1, 0, 0, plplot_text(row.text.text).c_str());
  }
}

void ChartRenderer::draw(std::FILE* out, PlotFormat format) const {
  const PlotLayout& layout = display.layout;
  plsexit(on_plplot_fatal);
  plsdev(std::string(plot_device(format)).c_str());
  plsfile(out);
  // A PNG has pixels for page units, half as many again, so that its text
  // stays readable when a page shows it smaller; an SVG or a PDF scales by
  // itself.
  double scale = format == PlotFormat::png ? png_scale : 1;
  device_scale = scale;
  plspage(page_dpi * scale, page_dpi * scale, static_cast<PLINT>(layout.page_width * scale),
          static_cast<PLINT>(layout.page_height * scale), 0, 0);
  plscmap0n(static_cast<PLINT>(chart_ink_count));
  for (std::size_t i = 0; i < chart_ink_count; ++i) {
    InkColour c = ink_colour(static_cast<ChartInk>(i));
    plscol0a(static_cast<PLINT>(i), c.rgb.red, c.rgb.green, c.rgb.blue, c.alpha);
  }
  plinit();
  pladv(0);
  draw_header();
  for (const DisplayPanel& panel : display.panels) draw_panel(panel);
  draw_strip();
  draw_legend();
  plend();
}

}  // namespace

bool has_plot_device(PlotFormat format) {
  plsexit(on_plplot_fatal);
  return has_plplot_device(plot_device(format));
}

void render_chart(std::FILE* out, PlotFormat format, const ChartDisplay& display) {
  ChartRenderer(display).draw(out, format);
}

}  // namespace corvale
