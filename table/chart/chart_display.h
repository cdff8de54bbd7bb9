// What a chart shows, decided before anything is drawn: its display list.
// The header's lines, each panel with its shading, grid, curves (lines and
// marks) and bands, the strip's lanes with their fills and names, and the
// legend's rows with their samples and texts, each in the order the
// renderer (table/chart/chart_renderer.h) draws them. Built from the collected
// points (table/chart/chart_points.h) and the captions (table/chart/chart_captions.h)
// on the page of table/chart/chart_layout.h by pure functions: nothing here
// speaks to PLplot, so that what a chart holds can be checked on its own.
//
// Coordinates: a panel's and the strip's items are in the units of their
// axes (table/chart/chart_axis.h; the strip's y counts lanes from its foot), the
// header's and the legend's in page units from their box's bottom-left
// corner. Text heights are in page units, PLplot's (table/chart/chart_axis.h).
// Texts are UTF-8, not yet escaped for PLplot.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/chart/chart_axis.h"
#include "table/chart/chart_binding.h"
#include "table/chart/chart_captions.h"
#include "table/chart/chart_colours.h"
#include "table/chart/chart_layout.h"
#include "table/chart/chart_points.h"

namespace corvale {

// Text heights, page units.
inline constexpr double title_text_units = 12;
inline constexpr double body_text_units = 9;
inline constexpr double small_text_units = 8;
inline constexpr double mark_text_units = 9;

// The legend's entries, page units: the distance from one to the next, the
// width of a curve's sample line and where the text starts.
inline constexpr double legend_row_units = 19;
inline constexpr double legend_sample_units = 26;
inline constexpr double legend_text_at_units = 34;

// A colour as drawn: one of the chart's own, or a curve's (its line, or
// its band's see-through fill).
struct Paint {
  ChartInk ink;
  PlotColour rgb = {};  // a curve's colour, for ChartInk::curve and ChartInk::curve_band
};

// A text placed in its box's units.
struct PlacedText {
  double x, y;  // its anchor: the text's left end, halfway up its letters
  double height_units;
  std::string text;
};

// A filled rectangle, in its box's units.
struct FilledRect {
  double left, bottom, right, top;
  Paint paint;
};

// A filled polygon, its corners in order.
struct Polygon {
  std::vector<double> xs, ys;
};

// The x axis the panels and the strip share.
struct DisplayXAxis {
  PlotWindow window;
  double step;                  // ticks by step, in the x unit
  bool is_listed;               // ticked by `ticks` (time or rows), else by `step`
  std::vector<AxisTick> ticks;  // a time or row axis' ticks
};

// A piece of a curve: a line through its points, or one glyph at its one
// point (a mark, or a lone sound row's dot).
struct CurvePiece {
  std::vector<double> xs, ys;
  std::string_view glyph;  // empty for a line
};

// One curve in one panel: one case of one block.
struct DisplayCurve {
  std::size_t block, c;
  PlotColour rgb;
  double line_width;  // device units before a PNG's scale
  std::vector<CurvePiece> pieces;  // in row order
};

// A fitted input's band under one block's curve: a polygon per run of rows.
struct DisplayBand {
  std::size_t band, block;
  PlotColour rgb;  // the given case's curve colour, drawn see-through
  std::vector<Polygon> runs;
};

struct DisplayPanel {
  PlotBox box;
  PlotWindow y;
  double y_step;
  std::vector<FilledRect> shading;  // a single block's backpressure levels, behind everything
  std::string y_title;
  double y_title_offset;  // from the frame, in body text heights
  std::vector<DisplayBand> bands;
  std::vector<DisplayCurve> curves;
};

// A lane of the strip: a curve's levels, or one limit of a curve's group
// with --max-power; top down.
struct StripLane {
  std::size_t curve;                 // block * cases + case
  std::optional<BindingLane> limit;  // with --max-power
  double bottom, top;                // in lanes from the strip's foot
  std::vector<FilledRect> fills;
};

// A name left of the strip.
struct LaneLabel {
  double at;  // the fraction of the strip's height from its foot
  double height_units;
  std::string text;
};

struct DisplayStrip {
  PlotBox box;
  double lane_count;  // the strip's y runs from 0 to it
  std::vector<StripLane> lanes;
  std::vector<double> group_lines;       // y of a line between curves' groups of limits
  std::optional<PlacedText> empty_note;  // when nothing fills any lane; centred on its anchor
  std::vector<LaneLabel> labels;
  std::string x_title;
};

// What a legend row's sample is: a curve's line, a filled block, a mark's
// glyph, or none.
enum class LegendSample { line, swatch, glyph, none };

struct LegendRow {
  LegendSample sample;
  Paint paint;             // of a line or a swatch
  std::string_view glyph;  // of a glyph
  PlacedText text;         // its text, right of the sample on the row's baseline
};

// The legend: its rows a row apart (half a row more before the marks)
// from the top of its box down; the rows of a legend that would reach
// below the page, whose foot is the footer's below the box, stand closer,
// so that each swatch stays on it.
struct DisplayLegend {
  PlotBox box;
  std::vector<LegendRow> rows;  // top down
};

struct ChartDisplay {
  PlotLayout layout;
  PlacedText title;
  std::vector<PlacedText> computed_lines;
  DisplayXAxis x;
  std::vector<DisplayPanel> panels;
  DisplayStrip strip;
  DisplayLegend legend;
};

// Everything the chart of `points`, worded by `captions`, shows. There is
// at least one point.
ChartDisplay chart_display(const ChartPoints& points, const ChartCaptions& captions);

// A legend swatch's rectangle on a row's baseline `y`, in the legend's
// units.
FilledRect legend_swatch(double y, Paint paint);

}  // namespace corvale
