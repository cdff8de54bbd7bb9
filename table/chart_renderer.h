// The renderer of a chart: the one part of the program that speaks to
// PLplot. It draws the collected points (table/chart_points.h) and the
// captions (table/chart_captions.h) on the page of table/chart_layout.h:
// the header, each panel with its grid, ticks, level bands, curves and
// marks, the strip along x of alarm levels or of what bound the power
// (table/chart_binding.h), and the legend.
//
// Coordinates: each box of the layout is a PLplot viewport whose window is
// the axes' (table/chart_axis.h), or page units from the box's
// bottom-left corner for the header and the legend. Text heights and line
// widths are in page units, scaled by one and a half for a PNG's pixels.
//
// Its functions run only in a drawing process (table/chart_process.h):
// PLplot keeps its state in the process, writes on the standard streams
// and ends the process on a fatal error, having said why on the standard
// error. The renderer neither collects, words, checks nor writes any file
// itself: PLplot writes to the stream it is given.
#pragma once

#include <cstdio>

#include "table/chart_captions.h"
#include "table/chart_format.h"
#include "table/chart_points.h"

namespace corvale {

// Whether PLplot offers the device that writes `format`.
bool has_plot_device(PlotFormat format);

// Draws the chart of `points`, worded by `captions`, in `format` to `out`,
// which PLplot closes. There is at least one point.
void render_chart(std::FILE* out, PlotFormat format, const ChartPoints& points, const ChartCaptions& captions);

}  // namespace corvale
