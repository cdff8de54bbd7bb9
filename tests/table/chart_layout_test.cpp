// A chart's page read back from its SVG: its size, the frame of every
// panel and of the backpressure strip, and where the legend begins, for
// charts of one, two and three panels. The places are page units from the
// page's bottom-left corner: a header of 94 units at the top, panels of 210
// with 14 below each, a strip of 14 per lane (112 at most) and a footer
// of 60 under it; panels and strip from 104 to 740 across, the legend from
// 762. A header of more than four lines under its title grows by 16 units
// a line.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/table/chart_reading.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

using test::Drawn;
using test::TempDir;

// A frame as the SVG draws it: black lines from corner to corner.
struct Frame {
  double left, bottom, right, top;  // page units from the bottom-left corner
};

bool is_near(double a, double b) { return std::abs(a - b) <= test::page_units_tolerance; }

bool is_black_edge(const Drawn& d) { return d.is_line && d.colour == "#000000" && d.points.size() == 2; }

// Whether a black line runs up or down from (x, low) to (x, high).
bool has_vertical_edge(const std::vector<Drawn>& drawn, double x, double low, double high) {
  for (const Drawn& d : drawn) {
    if (!is_black_edge(d) || !is_near(d.points[0].x, x) || !is_near(d.points[1].x, x)) continue;
    double a = d.points[0].y, b = d.points[1].y;
    if ((is_near(a, low) && is_near(b, high)) || (is_near(a, high) && is_near(b, low))) return true;
  }
  return false;
}

// The frames drawn, in the order drawn: each a black bottom edge followed
// (after its ticks) by a black top edge over the same span, closed by black
// edges at both sides. Ticks and labels are far shorter than an edge.
std::vector<Frame> frames_of(const std::vector<Drawn>& drawn) {
  constexpr double shortest_edge = 50;
  std::vector<Frame> horizontals;  // left, y, right, y
  for (const Drawn& d : drawn) {
    if (!is_black_edge(d) || !is_near(d.points[0].y, d.points[1].y)) continue;
    double left = std::min(d.points[0].x, d.points[1].x), right = std::max(d.points[0].x, d.points[1].x);
    if (right - left >= shortest_edge) horizontals.push_back({left, d.points[0].y, right, d.points[0].y});
  }
  std::vector<Frame> frames;
  for (std::size_t i = 0; i + 1 < horizontals.size(); i += 2) {
    const Frame& bottom = horizontals[i];
    const Frame& top = horizontals[i + 1];
    Frame f{bottom.left, bottom.bottom, bottom.right, top.top};
    bool is_closed = is_near(top.left, f.left) && is_near(top.right, f.right) &&
                     has_vertical_edge(drawn, f.left, f.bottom, f.top) && has_vertical_edge(drawn, f.right, f.bottom, f.top);
    if (!is_closed) f = {NAN, NAN, NAN, NAN};  // shows as a frame that is none
    frames.push_back(f);
  }
  return frames;
}

std::string frame_text(const Frame& f) {
  std::ostringstream text;
  text << std::fixed << "{" << f.left << ", " << f.bottom << ", " << f.right << ", " << f.top << "}";
  return text.str();
}

// The x of the first text drawn right of the panels: the legend's first
// entry.
double legend_text_x(const std::vector<Drawn>& drawn) {
  constexpr double right_of_panels = 750;
  for (const Drawn& d : drawn)
    if (!d.is_line && d.points[0].x > right_of_panels) return d.points[0].x;
  return NAN;
}

TEST(ChartLayout, PanelsAndStripStandAtTheirPlacesOnAPageAsTallAsTheyNeed) {
  const std::string year = std::string(CORVALE_SOURCE_DIR) + "/examples/year_intake.csv";
  struct Case {
    std::string_view name;
    std::vector<std::string_view> args;
    std::string_view view_box;  // the page: 1000 wide, as tall as what it holds
    std::vector<Frame> frames;  // panels top first, then the strip
  } cases[] = {
      // 94 + 224 + 14 + 60 units high.
      {"one panel, one curve",
       {"intake_temp_f=29:31:1", "--plot-figures", "gross_mwe"},
       "0 0 1000 392",
       {{104, 88, 740, 298}, {104, 60, 740, 74}}},
      // Two curves: the given and the changed case, a strip lane each.
      {"two panels, two curves",
       {"intake_temp_f=29:31:1", "--change", "intake_temp_f=2"},
       "0 0 1000 630",
       {{104, 326, 740, 536}, {104, 102, 740, 312}, {104, 60, 740, 88}}},
      // Nine curves would want a strip of 126 units; it stops at 112.
      {"three panels, nine curves",
       {"cleanliness=0.6:1:0.05", "intake_temp_f=29:31:1", "--plot-figures", "gross_mwe,backpressure,cond_dt_f"},
       "0 0 1000 938",
       {{104, 634, 740, 844}, {104, 410, 740, 620}, {104, 186, 740, 396}, {104, 60, 740, 172}}},
      // Series, baseline, change, fixed inputs and limits: 110 + 224 + 84
      // + 60 units high, the strip three lanes of each of two curves.
      {"five lines under the title, two groups of three lanes",
       {"--series", year, "--change", "intake_temp_f=20", "--max-power", "--plot-figures", "max_power_level"},
       "0 0 1000 478",
       {{104, 158, 740, 368}, {104, 60, 740, 144}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string chart = dir.file("chart.svg");
    std::vector<std::string_view> args = c.args;
    args.insert(args.end(), {"--plot", chart});
    test::RunResult r = test::run_table_command(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string svg = test::file_text(chart);
    const std::size_t root = svg.find("<svg");
    ASSERT_NE(root, std::string::npos);
    EXPECT_EQ(test::attribute(svg.substr(root, svg.find('>', root) - root), "viewBox"), c.view_box);
    std::vector<Drawn> drawn = test::drawn_of(svg);
    std::vector<Frame> frames = frames_of(drawn);
    ASSERT_EQ(frames.size(), c.frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i + 1) + ": " + frame_text(frames[i]));
      EXPECT_NEAR(frames[i].left, c.frames[i].left, test::page_units_tolerance);
      EXPECT_NEAR(frames[i].bottom, c.frames[i].bottom, test::page_units_tolerance);
      EXPECT_NEAR(frames[i].right, c.frames[i].right, test::page_units_tolerance);
      EXPECT_NEAR(frames[i].top, c.frames[i].top, test::page_units_tolerance);
    }
    // The legend's text stands 34 units into it, right of its sample line.
    EXPECT_NEAR(legend_text_x(drawn), 796, test::page_units_tolerance);
  }
}

}  // namespace
}  // namespace corvale
