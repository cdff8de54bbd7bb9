/*
 * Works out an axis before anything is drawn: the window comes from the points' range, then a step
 * from the window, then the ticks and labels from the step. The functions keep no state and pass
 * plain numbers on. readable_step ties them together: it formats the labels a step would give,
 * measures them, and coarsens the step until they fit the axis.
 */
#include "table/chart/chart_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "table/study/table_columns.h"

namespace corvale {
namespace {

// Advance widths of DejaVu Sans for the printable ASCII characters from
// ' ' to '~', in thousandths of an em.
constexpr unsigned short ascii_advance_per_mille[] = {
    318, 401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337,  //  !"#$%&'()*+,-./
    636, 636, 636, 636, 636, 636, 636, 636, 636, 636, 337, 337, 838, 838, 838, 531,  // 0-9 :;<=>?
    1000, 684, 686, 698, 770, 632, 575, 775, 752, 295, 295, 656, 557, 863, 748, 787, // @A-O
    603, 787, 695, 635, 611, 732, 684, 989, 685, 611, 685, 390, 337, 390, 838, 500,  // P-Z [\]^_
    500, 613, 635, 550, 635, 615, 352, 635, 634, 278, 278, 579, 278, 974, 634, 612,  // `a-o
    635, 635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636, 337, 636, 838,       // p-z {|}~
};
// Any other character (a mark, a degree sign, a letter of another script)
// counts as a whole em, the most that any of them takes.
constexpr unsigned short other_advance_per_mille = 1000;

// The font size that a PLplot text height gives in either output.
constexpr double font_size_per_height = 4.0 / 3.0;

unsigned advance_per_mille(unsigned char byte) {
  if (byte >= ' ' && byte <= '~') return ascii_advance_per_mille[byte - ' '];
  return other_advance_per_mille;
}

// UTF-8 bytes of the form 10xxxxxx continue a character, so skipping them counts each character
// once, at its lead byte.
bool is_continuation_byte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

PlotWindow plot_y_window(double lowest, double highest) {
  if (lowest == highest) {
    // Without padding a single value would give a span of 0, and nice_step would take the
    // logarithm of 0. A value of 500 gives 495 to 505, and 20 gives 19 to 21.
    double pad = std::max(1.0, std::abs(lowest) / 100);
    return {lowest - pad, highest + pad};
  }
  double pad = (highest - lowest) / 20;
  return {lowest - pad, highest + pad};
}

PlotWindow plot_x_window(double lowest, double highest) {
  if (lowest == highest) return {lowest - 1, highest + 1};
  double pad = (highest - lowest) / 100;
  return {lowest - pad, highest + pad};
}

// Both arguments must be positive. A span of 100 in 4 parts is 25 raw, 2.5 times 10, which falls
// below 3.5 and gives 20.
double nice_step(double span, double parts) {
  double raw = span / parts;
  double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double normal = raw / magnitude;
  double factor = normal < 1.5 ? 1 : normal < 3.5 ? 2 : normal < 7.5 ? 5 : 10;
  return factor * magnitude;
}

double coarser_step(double step) {
  // The 1e-9 keeps a logarithm that lands just under a whole number from dropping a decade.
  double magnitude = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  double normal = std::round(step / magnitude);
  return (normal < 2 ? 2 : normal < 5 ? 5 : 10) * magnitude;
}

std::string tick_text(double value, double step) {
  int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  // Snapping to a multiple of the step removes floating-point residue before printing. A step of
  // 0.05 gives two decimals.
  double rounded = std::round(value / step) * step;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, rounded);
  std::string s = text;
  // Text made up of zeros alone is rebuilt, so that a tiny negative value doesn't print as
  // "-0.00".
  if (s.find_first_not_of("-0.") == std::string::npos) s = decimals ? "0." + std::string(decimals, '0') : "0";
  return with_thousands_grouped(s);
}

std::vector<double> multiples_within(double low, double high, double step) {
  std::vector<double> ticks;
  auto last = static_cast<long long>(std::floor(high / step));
  // Multiplying a whole index avoids the error that repeated addition would build up. From -3 to
  // 63 by 20, k runs 0 to 3.
  for (auto k = static_cast<long long>(std::ceil(low / step)); k <= last; ++k)
    ticks.push_back(static_cast<double>(k) * step);
  return ticks;
}

double text_width_units(std::string_view text, double height_units) {
  unsigned long per_mille = 0;
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    if (!is_continuation_byte(byte)) per_mille += advance_per_mille(byte);
  }
  return static_cast<double>(per_mille) / 1000 * height_units * font_size_per_height;
}

double widest_tick_units(double low, double high, double step, double height_units) {
  double widest = 0;
  for (double tick : multiples_within(low, high, step))
    widest = std::max(widest, text_width_units(tick_text(tick, step), height_units));
  return widest;
}

std::vector<AxisTick> row_ticks(PlotWindow w, double step) {
  std::vector<AxisTick> ticks;
  for (double x : multiples_within(std::max(w.low, 1.0), w.high, step)) ticks.push_back({x, tick_text(x, step)});
  return ticks;
}

double readable_step(PlotWindow w, double parts, double length_units, double height_units, AxisCount count) {
  double span = w.high - w.low;
  double step = nice_step(span, parts);
  if (count == AxisCount::whole) step = std::max(step, 1.0);
  // The factor 2 allows each label a gap of its own width. With 0 to 100 by 20, height 6 and
  // length 100, "100" is 15.264 wide, so 152.64 is too much; step 50 needs 61.056 and stays. Each
  // pass at least doubles the step, and whole steps remain whole.
  while (span / step * 2 * widest_tick_units(w.low, w.high, step, height_units) > length_units)
    step = coarser_step(step);
  return step;
}

}  // namespace corvale
