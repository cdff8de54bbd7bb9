/*
 * Answers questions about a chart's format from one constant table, so that recognising an ending,
 * listing the endings and naming a device or its package cannot disagree. Paths are matched
 * against the endings; a known format is looked up through entry_of.
 */
#include "table/chart/chart_format.h"

#include <algorithm>
#include <iterator>

namespace corvale {
namespace {

struct FormatEntry {
  PlotFormat format;
  std::string_view ending, name, device, package;
};
constexpr FormatEntry format_entries[] = {
    {PlotFormat::svg, ".svg", "SVG", "svg", "libplplot17"},
    {PlotFormat::png, ".png", "PNG", "pngcairo", "plplot-driver-cairo"},
    {PlotFormat::pdf, ".pdf", "PDF", "pdfcairo", "plplot-driver-cairo"},
};

const FormatEntry& entry_of(PlotFormat format) {
  for (const FormatEntry& e : format_entries)
    if (e.format == format) return e;
  // A value that matches no row falls back to the first, so SVG must stay first to agree with
  // plot_format's default.
  return format_entries[0];
}

bool ends_in_any_case(std::string_view text, std::string_view lower_ending) {
  // For a shorter text the unsigned subtraction below would wrap and substr would throw.
  if (text.size() < lower_ending.size()) return false;
  std::string_view end = text.substr(text.size() - lower_ending.size());
  // Only the text's letters are lowered, so the table's endings must be in lower case.
  return std::equal(end.begin(), end.end(), lower_ending.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

}  // namespace

PlotFormat plot_format(std::string_view path) {
  for (const FormatEntry& e : format_entries)
    if (ends_in_any_case(path, e.ending)) return e.format;
  return PlotFormat::svg;
}

bool has_plot_ending(std::string_view path) {
  // The strict size test refuses a bare ".png", which plot_format still takes as PNG.
  for (const FormatEntry& e : format_entries)
    if (path.size() > e.ending.size() && ends_in_any_case(path, e.ending)) return true;
  return false;
}

std::string plot_endings_text() {
  std::string text;
  for (std::size_t i = 0; i < std::size(format_entries); ++i) {
    if (i > 0) text += i + 1 == std::size(format_entries) ? " or " : ", ";
    text += format_entries[i].ending;
  }
  return text;
}

std::string_view plot_device(PlotFormat format) { return entry_of(format).device; }

std::string missing_device_text(PlotFormat format) {
  const FormatEntry& e = entry_of(format);
  return "PLplot offers no " + std::string(e.device) + " device for " + std::string(e.name) +
         ": install the Debian package " + std::string(e.package);
}

}  // namespace corvale
