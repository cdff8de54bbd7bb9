// The formats a chart is written in, as one table: each format's file-name
// ending, its name, the PLplot device that writes it and the Debian
// package that holds that device. SVG is PLplot's own driver; PNG and PDF
// are its cairo driver's.
//
// Endings are matched in any letter case, ASCII only. This file only names
// devices: whether PLplot offers one is asked in a drawing process
// (table/chart/chart_checks.h), and nothing here opens PLplot.
#pragma once

#include <string>
#include <string_view>

namespace corvale {

enum class PlotFormat { svg, png, pdf };

// PNG when `path` ends in ".png", PDF when it ends in ".pdf" (in any
// case), else SVG.
PlotFormat plot_format(std::string_view path);

// Whether `path` ends in one of the formats' endings (after a name).
bool has_plot_ending(std::string_view path);

// The endings, for messages: ".svg, .png or .pdf".
std::string plot_endings_text();

// The PLplot device that writes a format.
std::string_view plot_device(PlotFormat format);

// Why a format cannot be drawn when PLplot lacks its device, naming the
// package to install.
std::string missing_device_text(PlotFormat format);

}  // namespace corvale
