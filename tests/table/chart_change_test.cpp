// A chart with a changed case (--change), read back from its SVG: with a
// single outer value the given case is drawn in blue (#1F54A8) and the
// changed one in magenta (#B0268C), each through its own rows' figures,
// for a sweep and for a series alike; the legend names each colour's case.
//
// Both charts have one panel, from (104, 102) to (740, 312) in page units
// from the page's bottom-left corner, and three rows at x 110.24, 422.01
// and 733.76 (the x axis widened by a hundredth of its range at each end).
// The y axis spans every figure drawn, widened by a twentieth of the range
// at each end, so the lowest figure stands 9.55 units above the panel's
// foot and the highest 9.55 below its top.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/table/chart_reading.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

using test::Drawn;
using test::Point;
using test::TempDir;

using test::given_blue;
using test::changed_magenta;

// The points of the lines drawn in `colour` that begin inside the panel, in
// page units, in the order drawn.
std::vector<Point> line_points(const std::vector<Drawn>& drawn, std::string_view colour) {
  const PlotBox panel = {104, 102, 740, 312};
  std::vector<Point> points;
  for (const Drawn& d : drawn)
    if (d.is_line && d.colour == colour && test::is_inside(d.points.front(), panel))
      points.insert(points.end(), d.points.begin(), d.points.end());
  return points;
}

void expect_points(const std::vector<Point>& drawn, const std::vector<Point>& expected) {
  ASSERT_EQ(drawn.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i + 1));
    EXPECT_NEAR(drawn[i].x, expected[i].x, test::page_units_tolerance);
    EXPECT_NEAR(drawn[i].y, expected[i].y, test::page_units_tolerance);
  }
}

// The legend's text after its sample line in `colour` (right of the panels).
std::string legend_name(const std::vector<Drawn>& drawn, std::string_view colour) {
  constexpr double legend_left = 762;
  for (std::size_t i = 0; i + 1 < drawn.size(); ++i)
    if (drawn[i].is_line && drawn[i].colour == colour && drawn[i].points.front().x >= legend_left - 1 &&
        !drawn[i + 1].is_line)
      return drawn[i + 1].glyph;
  return "(no legend line)";
}

TEST(ChartChange, GivenCaseIsBlueAndChangedCaseMagentaEachThroughItsOwnRows) {
  struct Case {
    std::string_view name;
    std::string series;             // CSV; empty for the sweep of `args`
    std::vector<std::string_view> args;
    std::vector<Point> given;       // page units
    std::vector<Point> changed;     // page units
    std::string_view changed_name;  // in the legend
  } cases[] = {
      // Gross MWe 654.964661, 654.983398, 655.002136; changed (2 F warmer)
      // 655.002136, 655.020569, 655.038391: the given case's last row is
      // its changed case's first.
      {"a sweep",
       "",
       {"intake_temp_f=29:31:1", "--change", "intake_temp_f=2"},
       {{110.24, 111.55}, {422.01, 160.04}, {733.76, 208.56}},
       {{110.24, 208.56}, {422.01, 256.29}, {733.76, 302.44}},
       "changed: intake_temp_f +2"},
      // Gross MWe 654.804932, 651.653809, 643.013611; changed (10 F warmer)
      // 652.574585, 643.013611, 627.633545.
      {"a series by row",
       "intake_temp_f\n48\n60\n70\n",
       {"--change", "intake_temp_f=10"},
       {{110.24, 302.44}, {422.01, 280.31}, {733.76, 219.58}},
       {{110.24, 286.78}, {422.01, 219.58}, {733.76, 111.55}},
       "changed: intake_temp_f +10"},
      // The same rows an hour apart, drawn over time.
      {"a series over time",
       "time,intake_temp_f\n2026-07-01T00:00,48\n2026-07-01T01:00,60\n2026-07-01T02:00,70\n",
       {"--change", "intake_temp_f=10"},
       {{110.24, 302.44}, {422.01, 280.31}, {733.76, 219.58}},
       {{110.24, 286.78}, {422.01, 219.58}, {733.76, 111.55}},
       "changed: intake_temp_f +10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string series = dir.file("rows.csv"), chart = dir.file("change.svg");
    std::vector<std::string_view> args = c.args;
    if (!c.series.empty()) {
      std::ofstream(series) << c.series;
      args.insert(args.end(), {"--series", series});
    }
    args.insert(args.end(), {"--plot-figures", "gross_mwe", "--plot", chart});
    test::RunResult r = test::run_table_command(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Drawn> drawn = test::drawn_of(test::file_text(chart));
    {
      SCOPED_TRACE("given, in blue");
      expect_points(line_points(drawn, given_blue), c.given);
    }
    {
      SCOPED_TRACE("changed, in magenta");
      expect_points(line_points(drawn, changed_magenta), c.changed);
    }
    EXPECT_EQ(legend_name(drawn, given_blue), "given");
    EXPECT_EQ(legend_name(drawn, changed_magenta), c.changed_name);
  }
}

// The legend names a changed case as the table's header names its change.
TEST(ChartChange, LegendNamesTheChangeAsTheHeaderDoes) {
  const struct {
    std::vector<std::string_view> change;
    std::string_view changed_name;
  } cases[] = {
      {{"--change-to", "cleanliness=0.8"}, "changed: cleanliness set to 0.8"},
      {{"--change", "intake_temp_f=-2", "--change-to", "circ_gpm=300000"},
       "changed: intake_temp_f -2 circ_gpm set to 300000"},
      // A changed plant, alone or with a change, as the preamble names it.
      {{"--change-set", "limits.outlet_f=100"}, "changed: plant built-in, set limits.outlet_f=100"},
      {{"--change", "intake_temp_f=2", "--change-plant", CORVALE_SOURCE_DIR "/plants/corvale.toml"},
       "changed: intake_temp_f +2 plant " CORVALE_SOURCE_DIR "/plants/corvale.toml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.changed_name);
    TempDir dir;
    std::string chart = dir.file("change.svg");
    std::vector<std::string_view> args = {"intake_temp_f=40:60:10", "--plot-figures", "gross_mwe", "--plot", chart};
    args.insert(args.end(), c.change.begin(), c.change.end());
    test::RunResult r = test::run_table_command(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(legend_name(test::drawn_of(test::file_text(chart)), changed_magenta), c.changed_name);
  }
}

}  // namespace
}  // namespace corvale
