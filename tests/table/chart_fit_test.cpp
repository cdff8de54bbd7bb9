// A chart of inputs fitted to readings (--solve), read back from its SVG
// and held to the rows of the same table printed as CSV: the curve of a
// fitted input goes through each row's fitted value, its band (with
// --uncertainty) runs along the rows' low and high values, and a row with
// no solution breaks the line and is a mark in the panel's bottom margin;
// the title and the lines under it say what was fitted.
//
// Places are page units from the page's bottom-left corner; the x axis
// spans the rows' x widened by a hundredth at each end, a y axis the
// values that set it widened by a twentieth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/chart/chart_axis.h"
#include "table/chart/chart_layout.h"
#include "table/chart/chart_marks.h"
#include "table/chart/chart_time.h"
#include "tests/table/chart_reading.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

using test::CurvePoint;
using test::Drawn;
using test::TempDir;

using test::given_blue;
using test::changed_magenta;

// The width of the band of a row alone, page units.
constexpr double lone_band_units = 1.6;

const std::string month_readings = std::string(CORVALE_SOURCE_DIR) + "/examples/month_readings.csv";

bool is_unsolved(const std::string& status) { return status.starts_with("no solution"); }

// A row's x: its time for a series, else the swept input.
double row_x(const test::CsvTable& csv, std::size_t row, std::string_view x_column, bool is_time) {
  return is_time ? *iso_seconds(csv.field(row, x_column)) : csv.real(row, x_column);
}

// The y axis of a panel: the values of the rows with figures (none of them
// tripped or unconverged here), their low and high values among them.
PlotWindow figure_window(const test::CsvTable& csv, const std::vector<std::string>& columns) {
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (std::size_t row = 0; row < csv.rows.size(); ++row)
    for (const std::string& column : columns) {
      if (csv.field(row, column).empty()) continue;
      lowest = std::min(lowest, csv.real(row, column));
      highest = std::max(highest, csv.real(row, column));
    }
  return plot_y_window(lowest, highest);
}

// The rows' places in page units.
struct PanelScale {
  PlotBox box;
  PlotWindow x, y;
  test::Point page(double at_x, double at_y) const {
    return {box.left + (at_x - x.low) / (x.high - x.low) * (box.right - box.left),
            box.bottom + (at_y - y.low) / (y.high - y.low) * (box.top - box.bottom)};
  }
};

// The polygons a band is drawn as, from the rows: each run of rows with a
// low and a high value, its high edge forwards then its low edge back; a
// row alone a bar as wide as a curve's line.
std::vector<std::vector<test::Point>> expected_band(const test::CsvTable& csv, const PanelScale& scale,
                                                   std::string_view x_column, bool is_time, const std::string& input) {
  std::vector<std::vector<test::Point>> polygons;
  std::vector<std::size_t> run;
  auto flush = [&] {
    if (run.empty()) return;
    std::vector<test::Point> highs, lows;
    for (std::size_t row : run) {
      const double x = row_x(csv, row, x_column, is_time);
      highs.push_back(scale.page(x, csv.real(row, input + "_high")));
      lows.push_back(scale.page(x, csv.real(row, input + "_low")));
    }
    if (run.size() == 1) {
      highs = {{highs[0].x - lone_band_units / 2, highs[0].y}, {highs[0].x + lone_band_units / 2, highs[0].y}};
      lows = {{lows[0].x - lone_band_units / 2, lows[0].y}, {lows[0].x + lone_band_units / 2, lows[0].y}};
    }
    std::vector<test::Point> polygon = highs;
    polygon.insert(polygon.end(), lows.rbegin(), lows.rend());
    polygons.push_back(polygon);
    run.clear();
  };
  for (std::size_t row = 0; row < csv.rows.size(); ++row) {
    if (csv.field(row, input + "_low").empty() || csv.field(row, input + "_high").empty())
      flush();
    else
      run.push_back(row);
  }
  flush();
  return polygons;
}

// The band's polygons as drawn inside `box`: fills in the given case's
// colour, each without the point PLplot repeats to close it.
std::vector<std::vector<test::Point>> drawn_band(const std::vector<Drawn>& drawn, const PlotBox& box) {
  std::vector<std::vector<test::Point>> polygons;
  for (const Drawn& d : drawn) {
    if (!d.is_line || d.fill != given_blue || !test::is_inside(d.points.front(), box)) continue;
    std::vector<test::Point> polygon = d.points;
    if (polygon.size() > 1 && polygon.back().x == polygon.front().x && polygon.back().y == polygon.front().y)
      polygon.pop_back();
    polygons.push_back(polygon);
  }
  return polygons;
}

// The curve of a figure in a panel, as its rows give it: the line through
// the sound rows, a lone one a dot, a beyond-fit row a circle at its value
// and a row with no solution its mark in the bottom margin.
std::vector<CurvePoint> expected_curve(const test::CsvTable& csv, std::string_view x_column, bool is_time,
                                       const std::string& figure, PlotWindow y) {
  auto is_sound = [&](std::size_t row) { return row < csv.rows.size() && csv.field(row, "status").empty(); };
  std::vector<CurvePoint> points;
  for (std::size_t row = 0; row < csv.rows.size(); ++row) {
    const std::string& status = csv.field(row, "status");
    const double x = row_x(csv, row, x_column, is_time);
    if (is_unsolved(status)) {
      EXPECT_EQ(csv.field(row, figure), "");
      points.push_back({x, failed_mark_y(y), std::string(unsolved_mark), false});
      continue;
    }
    const double value = csv.real(row, figure);
    if (!status.empty()) {
      EXPECT_EQ(status, "beyond fit");
      points.push_back({x, value, std::string(beyond_fit_mark), false});
      continue;
    }
    const bool is_after_break = row == 0 || !is_sound(row - 1);
    const bool is_alone = is_after_break && !is_sound(row + 1);
    points.push_back({x, value, is_alone ? std::string(lone_point_mark) : "", is_after_break && !is_alone});
  }
  return points;
}

struct FitChart {
  std::string_view name;
  std::vector<std::string_view> args;
  std::string_view x_column;
  bool is_time;
  std::vector<std::string> figures;  // chosen, in their panels' order
  std::size_t header_lines;          // under the title
  std::size_t unsolved_rows;
  std::string title;
  std::vector<std::string> legend;  // entries the legend holds
};

// The example month with the flow fitted to the rise and the cleanliness
// to the backpressure, which is read to within 0.02 in.Hg: the air leak's
// hours on 13 July have no solution. And the break-even sweep, whose
// lowest flows reach no intake temperature at which the backpressure is
// as low as 1.2 in.Hg, and whose lowest solved flow has no band.
TEST(ChartFit, FittedInputGoesThroughItsRowsWithItsBandAndUnsolvedRowsBreakTheLine) {
  const FitChart charts[] = {
      {"the month",
       {"--series", month_readings, "--solve", "circ_gpm:cond_dt_f", "--solve", "cleanliness:backpressure",
        "--within", "circ_gpm=250000:350000", "--uncertainty", "backpressure=0.02"},
       "time",
       true,
       {"cleanliness", "circ_gpm"},
       5,
       9,
       "cleanliness and circ_gpm over time, fitted: circ_gpm to cond_dt_f, cleanliness to backpressure",
       {"band: backpressure +/- 0.02", "no solution", "beyond fit",
        "Fitted: circ_gpm from 250000 to 350000 where cond_dt_f meets its column within 0.005",
        "Fitted: cleanliness from 0.4 to 1 where backpressure meets its column within 0.005, its reading +/- 0.02"}},
      {"a break-even sweep",
       {"circ_gpm=150000:400000:25000", "--solve", "intake_temp_f:backpressure=1.2", "--uncertainty",
        "backpressure=0.1"},
       "circ_gpm",
       false,
       {"intake_temp_f", "backpressure_residual"},
       3,
       5,
       "intake_temp_f and Backpr res against circ_gpm=150000:400000:25000, fitted: intake_temp_f to backpressure = 1.2",
       {"band: backpressure +/- 0.1", "no solution"}},
  };
  for (const FitChart& c : charts) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string chart = dir.file("fit.svg");
    const test::CsvTable csv = test::run_csv(c.args);
    std::string figures = c.figures[0] + "," + c.figures[1];
    std::vector<std::string_view> plotted = c.args;
    plotted.insert(plotted.end(), {"--plot", chart, "--plot-figures", figures});
    const test::RunResult r = test::run_table_command(plotted);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = test::file_text(chart);
    ASSERT_TRUE(test::is_well_formed(svg));
    const std::vector<Drawn> drawn = test::drawn_of(svg);

    const PlotLayout layout = plot_layout(2, 1, c.header_lines);
    const PlotWindow x = plot_x_window(row_x(csv, 0, c.x_column, c.is_time),
                                       row_x(csv, csv.rows.size() - 1, c.x_column, c.is_time));
    const std::size_t unsolved = static_cast<std::size_t>(std::count_if(
        csv.rows.begin(), csv.rows.end(), [&](const auto& row) { return is_unsolved(row.back()); }));
    EXPECT_EQ(unsolved, c.unsolved_rows);
    for (std::size_t panel = 0; panel < 2; ++panel) {
      const std::string& figure = c.figures[panel];
      SCOPED_TRACE(figure);
      const bool has_band = std::find(csv.header.begin(), csv.header.end(), figure + "_low") != csv.header.end();
      const PanelScale scale{layout.panels[panel], x,
                             figure_window(csv, has_band ? std::vector<std::string>{figure, figure + "_low",
                                                                                    figure + "_high"}
                                                         : std::vector<std::string>{figure})};
      const std::vector<CurvePoint> points =
          test::curve_points(drawn, std::string(given_blue), scale.box, scale.x, scale.y);
      const std::vector<CurvePoint> expected = expected_curve(csv, c.x_column, c.is_time, figure, scale.y);
      ASSERT_EQ(points.size(), expected.size());
      for (std::size_t row = 0; row < points.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row + 1) + ", " + csv.field(row, "status"));
        EXPECT_NEAR(points[row].x, expected[row].x, test::tolerance(scale.x, scale.box.right - scale.box.left));
        EXPECT_NEAR(points[row].y, expected[row].y, test::tolerance(scale.y, scale.box.top - scale.box.bottom));
        EXPECT_EQ(points[row].glyph, expected[row].glyph);
        EXPECT_EQ(points[row].is_line_start, expected[row].is_line_start);
      }

      const std::vector<std::vector<test::Point>> band = drawn_band(drawn, scale.box);
      if (!has_band) {
        EXPECT_TRUE(band.empty());
        continue;
      }
      const std::vector<std::vector<test::Point>> expected_polygons =
          expected_band(csv, scale, c.x_column, c.is_time, figure);
      ASSERT_EQ(band.size(), expected_polygons.size());
      for (std::size_t k = 0; k < band.size(); ++k) {
        SCOPED_TRACE("band part " + std::to_string(k + 1));
        ASSERT_EQ(band[k].size(), expected_polygons[k].size());
        for (std::size_t i = 0; i < band[k].size(); ++i) {
          EXPECT_NEAR(band[k][i].x, expected_polygons[k][i].x, test::page_units_tolerance);
          EXPECT_NEAR(band[k][i].y, expected_polygons[k][i].y, test::page_units_tolerance);
        }
      }
    }
    EXPECT_TRUE(test::has_text(drawn, c.title));
    for (const std::string& entry : c.legend) EXPECT_TRUE(test::has_text(drawn, entry)) << entry;
  }
}

// A fit's figures are the given case's: the changed case, solved at the
// values found, fits nothing, so the fitted input's panel has no changed
// curve; the other panels draw both, a row with no solution a mark in each.
TEST(ChartFit, ChangedCaseHasNoCurveOfTheFittedInput) {
  TempDir dir;
  const std::string chart = dir.file("fit.svg");
  const std::vector<std::string_view> args = {"circ_gpm=150000:400000:25000", "--solve",
                                              "intake_temp_f:backpressure=1.2", "--change", "cleanliness=-0.1"};
  const test::CsvTable csv = test::run_csv(args);
  std::vector<std::string_view> plotted = args;
  plotted.insert(plotted.end(), {"--plot", chart, "--plot-figures", "intake_temp_f,backpressure"});
  const test::RunResult r = test::run_table_command(plotted);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Drawn> drawn = test::drawn_of(test::file_text(chart));

  const PlotLayout layout = plot_layout(2, 2, 4);
  const PlotWindow x = plot_x_window(150000, 400000);
  const PlotWindow wide = {-1e9, 1e9};  // where the points lie does not matter here
  auto glyphs = [&](std::string_view colour, std::size_t panel) {
    std::vector<std::string> found;
    for (const CurvePoint& p : test::curve_points(drawn, std::string(colour), layout.panels[panel], x, wide))
      found.push_back(p.glyph);
    return found;
  };
  EXPECT_EQ(glyphs(changed_magenta, 0), std::vector<std::string>{});
  std::size_t line_points = 0;
  for (std::size_t row = 0; row < csv.rows.size(); ++row)
    if (csv.field(row, "status").empty()) ++line_points;
  const std::vector<std::string> unsolved_then_line = [&] {
    std::vector<std::string> expected(csv.rows.size() - line_points, std::string(unsolved_mark));
    expected.resize(csv.rows.size(), "");
    return expected;
  }();
  EXPECT_EQ(glyphs(given_blue, 0), unsolved_then_line);
  EXPECT_EQ(glyphs(given_blue, 1), unsolved_then_line);
  EXPECT_EQ(glyphs(changed_magenta, 1), unsolved_then_line);
}

// A fitted input's column, its residual too, is a figure of a study that
// fits it; without the --solve that does, the name is no figure (a swept
// input's column is none either), and a band's edges are never figures.
TEST(ChartFit, FiguresOfAFitNeedItsSolve) {
  const std::string plain_figures =
      "gross_mwe, gross_heat_rate, steam_flow, backpressure, cond_dt_f, cond_out_f, ocean_dt_f, discharge_gpm, "
      "value_per_day, gain_loss_per_day, bp_alarm, dt_alarm, temp_alarm, model_gross_mwe, model_heat_rate";
  const std::string fit_figures = "intake_temp_f, " + plain_figures + ", backpressure_residual";
  const struct {
    std::vector<std::string_view> args;
    std::string err;  // empty: the chart is drawn
  } cases[] = {
      {{"--plot-figures", "intake_temp_f"},
       "intake_temp_f: 'intake_temp_f' is no figure of the table (the figures are " + plain_figures + ")"},
      {{"--plot-figures", "backpressure_residual"},
       "backpressure_residual: 'backpressure_residual' is no figure of the table (the figures are " +
           plain_figures + ")"},
      {{"--solve", "intake_temp_f:backpressure=3", "--plot-figures", "circ_gpm"},
       "circ_gpm: 'circ_gpm' is no figure of the table (the figures are " + fit_figures + ")"},
      {{"--solve", "intake_temp_f:backpressure=3", "--uncertainty", "backpressure=0.1", "--plot-figures",
        "intake_temp_f_low"},
       "intake_temp_f_low: 'intake_temp_f_low' is no figure of the table (the figures are " + fit_figures + ")"},
      {{"--solve", "intake_temp_f:backpressure=3", "--plot-figures", "intake_temp_f,backpressure_residual"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    TempDir dir;
    std::vector<std::string_view> args = c.args;
    const std::string chart = dir.file("chart.svg");
    args.insert(args.end(), {"circ_gpm=250000:350000:50000", "--plot", chart});
    const test::RunResult r = test::run_table_command(args);
    if (c.err.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(dir.names(), std::vector<std::string>{"chart.svg"});
      continue;
    }
    EXPECT_EQ(r.status, table_status_bad_arguments);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "corvale-table: " + c.err + "\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace corvale
