// The renderer of a chart: the one part of the program that speaks to
// PLplot. It draws a chart's display list (table/chart/chart_display.h), which
// has decided everything the chart shows, item by item in its order: the
// header, each panel with its shading, grid, ticks, bands, curves and
// marks, the strip along x of alarm levels or of what bound the power,
// and the legend. What it adds is PLplot's own: the viewports and
// windows, the palette, the frames and the numeric ticks PLplot places
// by their step.
//
// Coordinates: each box of the layout is a PLplot viewport whose window is
// the axes' (table/chart/chart_axis.h), or page units from the box's
// bottom-left corner for the header and the legend. Text heights and line
// widths are in page units, scaled by one and a half for a PNG's pixels.
//
// Its functions run only in a drawing process (table/chart/chart_process.h):
// PLplot keeps its state in the process, writes on the standard streams
// and ends the process on a fatal error, having said why on the standard
// error. The renderer neither collects, words, decides, checks nor writes
// any file itself: PLplot writes to the stream it is given.
#pragma once

#include <cstdio>

#include "table/chart/chart_display.h"
#include "table/chart/chart_format.h"

namespace corvale {

// Whether PLplot offers the device that writes `format`.
bool has_plot_device(PlotFormat format);

// Draws the chart `display` in `format` to `out`, which PLplot closes.
void render_chart(std::FILE* out, PlotFormat format, const ChartDisplay& display);

}  // namespace corvale
