#include "table/chart/chart_colours.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace corvale {
namespace {

constexpr PlotColour given_colour = {31, 84, 168};
constexpr PlotColour changed_colour = {176, 38, 140};
// A sequential scale, dark to light, that stays visible on white.
constexpr PlotColour grid_scale[] = {{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}};

// The inks, in ChartInk's order.
constexpr InkColour inks[] = {
    {{255, 255, 255}, 1}, {{0, 0, 0}, 1}, {{214, 214, 214}, 1}, {{70, 70, 70}, 1},
    // The backpressure levels, opaque in the strip, then see-through over
    // a panel.
    {{240, 215, 90}, 1}, {{240, 150, 70}, 1}, {{205, 50, 40}, 1},
    {{240, 215, 90}, 0.22}, {{240, 150, 70}, 0.22}, {{205, 50, 40}, 0.22},
    // What bound the power: hues apart from the levels' and the curves'.
    {{204, 121, 167}, 1}, {{0, 158, 115}, 1}, {{86, 180, 233}, 1}, {{170, 170, 170}, 1},
    {{85, 85, 85}, 1}, {{213, 94, 0}, 1},
    {{0, 0, 0}, 1}, {{0, 0, 0}, 1},
};
static_assert(std::size(inks) == chart_ink_count);

}  // namespace

InkColour ink_colour(ChartInk ink) { return inks[static_cast<std::size_t>(ink)]; }

PlotColour lane_colour(std::size_t outer_index, std::size_t outer_count, bool is_changed_case) {
  if (outer_count <= 1) return is_changed_case ? changed_colour : given_colour;
  double along = static_cast<double>(outer_index) / static_cast<double>(outer_count - 1) *
                 static_cast<double>(std::size(grid_scale) - 1);
  std::size_t stop = std::min(static_cast<std::size_t>(along), std::size(grid_scale) - 2);
  double t = along - static_cast<double>(stop);
  // Halfway to white: the changed case of a grid is its given case, lighter.
  auto mix = [&](std::uint8_t a, std::uint8_t b) {
    double value = a + (b - a) * t;
    if (is_changed_case) value += (255 - value) * 0.5;
    return static_cast<std::uint8_t>(std::lround(value));
  };
  const PlotColour& from = grid_scale[stop];
  const PlotColour& to = grid_scale[stop + 1];
  return {mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue)};
}

}  // namespace corvale
