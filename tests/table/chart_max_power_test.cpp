// A chart at the highest power within the limits (--max-power), read back
// from its SVG and held to the rows of the same table printed as CSV: the
// curve of the power found goes through each case's rows, the strip under
// the panels fills, in each curve's group of lanes, the lane of every limit
// that bound a row's power (both lanes of a row bound by two), and the
// title says so, with the limits on a line under it.
//
// Places are page units from the page's bottom-left corner; the x axis
// spans the rows' times widened by a hundredth at each end, a y axis the
// figures that set it widened by a twentieth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "table/chart/chart_axis.h"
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

// The strip's colours, by what bound the power.
constexpr std::string_view bp_purple = "#CC79A7";
constexpr std::string_view rise_green = "#009E73";
constexpr std::string_view outlet_sky = "#56B4E9";
constexpr std::string_view not_converged_grey = "#AAAAAA";
constexpr std::string_view unable_dark_grey = "#555555";
constexpr std::string_view shutdown_vermilion = "#D55E00";

// The x axis of a series whose labels are its rows' times.
PlotWindow time_window(const test::CsvTable& csv, std::string_view label) {
  return plot_x_window(*iso_seconds(csv.field(0, label)), *iso_seconds(csv.field(csv.rows.size() - 1, label)));
}

// The page x of a row's time.
double page_x(double seconds, PlotWindow x, const PlotBox& box) {
  return box.left + (seconds - x.low) / (x.high - x.low) * (box.right - box.left);
}

// The figure's values of both cases that set its y axis: those of rows
// that settled and met the limits.
PlotWindow figure_window(const test::CsvTable& csv, std::string_view figure) {
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (std::size_t row = 0; row < csv.rows.size(); ++row)
    for (std::string_view prefix : {"", "changed_"}) {
      const std::string status = csv.field(row, std::string(prefix) + "status");
      if (!status.empty() && status != "beyond fit") continue;
      const double v = csv.real(row, std::string(prefix) + std::string(figure));
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
    }
  return plot_y_window(lowest, highest);
}

// The example year 20 F warmer at its highest power: the given case keeps
// within the limits at full power all year, the changed case is derated
// through the summer by the outlet limit. The one panel stands over a strip
// of two groups of three lanes (bp-alarm, rise, outlet), 84 units high.
TEST(ChartMaxPower, CurveOfThePowerFoundGoesThroughEachCasesRowsAndTheStripShowsTheOutletLimit) {
  TempDir dir;
  const std::string chart = dir.file("heat.svg");
  const std::string year = std::string(CORVALE_SOURCE_DIR) + "/examples/year_intake.csv";
  const std::vector<std::string_view> args = {"--series", year, "--change", "intake_temp_f=20", "--max-power"};
  const test::CsvTable csv = test::run_csv(args);
  std::vector<std::string_view> plotted = args;
  plotted.insert(plotted.end(), {"--plot", chart, "--plot-figures", "max_power_level"});
  const test::RunResult r = test::run_table_command(plotted);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = test::file_text(chart);
  ASSERT_TRUE(test::is_well_formed(svg));
  const std::vector<Drawn> drawn = test::drawn_of(svg);

  const PlotBox panel = {104, 158, 740, 368};
  const PlotBox strip = {104, 60, 740, 144};
  const PlotWindow x = time_window(csv, "time");
  const PlotWindow y = figure_window(csv, "max_power_level");
  ASSERT_EQ(csv.rows.size(), 8760u);
  const struct {
    std::string_view name, colour, prefix;
  } curves[] = {{"given", given_blue, ""}, {"changed", changed_magenta, "changed_"}};
  for (const auto& curve : curves) {
    SCOPED_TRACE(curve.name);
    const std::vector<CurvePoint> points = test::curve_points(drawn, std::string(curve.colour), panel, x, y);
    ASSERT_EQ(points.size(), csv.rows.size());
    const std::string figure = std::string(curve.prefix) + "max_power_level";
    for (std::size_t row = 0; row < points.size(); ++row) {
      SCOPED_TRACE("row " + std::to_string(row + 1));
      EXPECT_NEAR(points[row].x, *iso_seconds(csv.field(row, "time")), test::tolerance(x, panel.right - panel.left));
      EXPECT_NEAR(points[row].y, csv.real(row, figure), test::tolerance(y, panel.top - panel.bottom));
      EXPECT_EQ(points[row].glyph, "");
    }
  }

  // Every hour of the changed case bound by the outlet limit lies in an
  // outlet band of the changed case's outlet lane, its sixth; no other
  // band is drawn.
  const std::vector<test::FilledBox> bands = test::fills_within(drawn, strip);
  ASSERT_FALSE(bands.empty());
  const double lane = (strip.top - strip.bottom) / 6;
  for (const test::FilledBox& band : bands) {
    EXPECT_EQ(band.fill, outlet_sky);
    EXPECT_NEAR(band.box.bottom, strip.bottom, test::page_units_tolerance);
    EXPECT_NEAR(band.box.top, strip.bottom + lane, test::page_units_tolerance);
  }
  std::size_t bound_hours = 0;
  for (std::size_t row = 0; row < csv.rows.size(); ++row) {
    const double at = page_x(*iso_seconds(csv.field(row, "time")), x, strip);
    const bool is_in_band = std::any_of(bands.begin(), bands.end(), [&](const test::FilledBox& b) {
      return at > b.box.left && at < b.box.right;
    });
    const bool is_bound = csv.field(row, "changed_binding_limit") == "outlet";
    if (is_bound) ++bound_hours;
    EXPECT_EQ(is_in_band, is_bound) << "row " << row + 1 << ", " << csv.field(row, "changed_binding_limit");
    EXPECT_EQ(csv.field(row, "binding_limit"), "");
  }
  EXPECT_EQ(bound_hours, 4834u);
  EXPECT_TRUE(test::has_text(drawn, "bound by outlet"));
  EXPECT_TRUE(test::has_text(drawn, "Max power over time, given and changed, at the highest power within the limits"));
  // The fifth line under the title, in a header grown by a line above the
  // panel.
  const std::vector<test::DrawnText> header = test::texts_within(drawn, {104, 368, 992, 478});
  ASSERT_FALSE(header.empty());
  EXPECT_EQ(header.back().text, "Limits: bp-alarm,rise,outlet");
  EXPECT_NEAR(header.back().y, 382, 1);
}

// The lane of `name`'s band at a row, from its binding limit and status;
// empty where the lane is empty.
std::string_view expected_fill(std::string_view lane, std::size_t lane_index, const std::string& binding,
                               const std::string& status) {
  if (lane == "stopped") {
    if (binding == "not converged") return not_converged_grey;
    if (binding == "Unable to compute") return unable_dark_grey;
    return {};
  }
  if (lane == "limits not met") return status.find("limits not met") != std::string::npos ? shutdown_vermilion : "";
  for (const std::string& limit : test::split(binding, '+'))
    if (limit == lane) return lane_index == 0 ? bp_purple : lane == "rise" ? rise_green : outlet_sky;
  return {};
}

// Hours that a chosen series bound by every kind of limit, each the row of
// the first case; its strip's lanes, top down, for each curve.
TEST(ChartMaxPower, StripFillsTheLaneOfEachLimitThatBoundEachRow) {
  struct Case {
    std::string_view name;
    std::string series;
    std::vector<std::string_view> args;
    std::vector<std::string_view> lanes;       // each curve's, top down
    std::vector<std::string_view> lane_names;  // left of the strip, top down
    std::vector<std::string_view> legend;      // the bands' entries
    std::string_view title;
    std::string_view limits_line;  // the last line under the title
  } cases[] = {
      // Within the limits at full power; bound by bp-recommended, outlet,
      // rise, rise and outlet, bp-recommended and outlet; a shutdown bound
      // by bp-recommended and outlet at 0.250; one whose lowest power does
      // not converge, and one whose lowest power fails. The changed case,
      // 5 F warmer, is bound and shut down in hours of its own.
      {"every kind of limit, given and changed",
       "hour,intake_temp_f,circ_gpm,recirc_frac,cleanliness,hotwell_dev_f\n"
       "2026-07-01T00:00,58,311000,0.00001,0.95,1.5\n"
       "2026-07-01T01:00,84,311000,0.00001,0.95,1.5\n"
       "2026-07-01T02:00,75,120000,0.00001,0.95,1.5\n"
       "2026-07-01T03:00,40,100000,0.00001,0.95,1.5\n"
       "2026-07-01T04:00,72,100000,0.00001,0.95,1.5\n"
       "2026-07-01T05:00,85,280000,0.00001,0.95,1.5\n"
       "2026-07-01T06:00,70,200000,0.00001,0.95,1.5\n"
       "2026-07-01T07:00,90,100000,0.00001,0.95,1.5\n"
       "2026-07-01T08:00,35,311000,0.94,0.95,1.5\n"
       "2026-07-01T09:00,64,70000,0.83,0.59,4\n",
       {"--limits", "bp-recommended,rise,outlet", "--change", "intake_temp_f=5"},
       {"bp-recommended", "rise", "outlet", "stopped", "limits not met"},
       {"given", "changed"},  // ten lanes do not all fit: the groups are named
       {"bound by bp-recommended", "bound by rise", "bound by outlet", "next step not converged",
        "next step: Unable to compute", "limits not met: shutdown"},
       "Max power over time, given and changed, at the highest power within the limits",
       "Limits: bp-recommended,rise,outlet"},
      // Derated below a step that does not converge (beyond fit), bound by
      // rise, within the limits, and a shutdown bound by both limits.
      {"a stop below a pass that does not converge",
       "hour,intake_temp_f,circ_gpm\n"
       "2026-07-01T00:00,97,255000\n"
       "2026-07-01T01:00,40,100000\n"
       "2026-07-01T02:00,58,311000\n"
       "2026-07-01T03:00,83,60000\n",
       {"--limits", "bp-trip,rise"},
       {"bp-trip", "rise", "stopped", "limits not met"},
       {"bp-trip", "rise", "stopped", "limits not met"},
       {"bound by bp-trip", "bound by rise", "next step not converged", "limits not met: shutdown"},
       "Max power over time, at the highest power within the limits", "Limits: bp-trip,rise"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string series = dir.file("hours.csv"), chart = dir.file("hours.svg");
    std::ofstream(series) << c.series;
    std::vector<std::string_view> args = {"--series", series, "--max-power"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test::CsvTable csv = test::run_csv(args);
    args.insert(args.end(), {"--plot", chart, "--plot-figures", "max_power_level"});
    const test::RunResult r = test::run_table_command(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Drawn> drawn = test::drawn_of(test::file_text(chart));

    const bool has_change = c.args.size() > 2;
    const std::vector<std::string_view> prefixes = has_change ? std::vector<std::string_view>{"", "changed_"}
                                                              : std::vector<std::string_view>{""};
    const std::size_t lane_count = c.lanes.size() * prefixes.size();
    // 14 units a lane, 112 at most.
    const PlotBox strip = {104, 60, 740, 60 + std::min(14.0 * static_cast<double>(lane_count), 112.0)};
    const double lane_height = (strip.top - strip.bottom) / static_cast<double>(lane_count);
    const PlotWindow x = time_window(csv, "hour");

    // What the strip fills: each band's lane and the rows whose times it
    // covers.
    std::map<std::pair<std::size_t, std::size_t>, std::string> filled;  // (row, lane) -> fill
    for (const test::FilledBox& band : test::fills_within(drawn, strip)) {
      const double middle = (band.box.bottom + band.box.top) / 2;
      const auto lane = static_cast<std::size_t>((strip.top - middle) / lane_height);
      EXPECT_NEAR(band.box.top, strip.top - static_cast<double>(lane) * lane_height, test::page_units_tolerance);
      EXPECT_NEAR(band.box.bottom, band.box.top - lane_height, test::page_units_tolerance);
      for (std::size_t row = 0; row < csv.rows.size(); ++row) {
        const double at = page_x(*iso_seconds(csv.field(row, "hour")), x, strip);
        if (at > band.box.left && at < band.box.right) {
          EXPECT_TRUE(filled.emplace(std::pair(row, lane), band.fill).second) << "two bands at row " << row + 1;
        }
      }
    }
    std::size_t expected_bands = 0;
    for (std::size_t row = 0; row < csv.rows.size(); ++row)
      for (std::size_t curve = 0; curve < prefixes.size(); ++curve) {
        const std::string binding = csv.field(row, std::string(prefixes[curve]) + "binding_limit");
        const std::string status = csv.field(row, std::string(prefixes[curve]) + "status");
        for (std::size_t k = 0; k < c.lanes.size(); ++k) {
          SCOPED_TRACE("row " + std::to_string(row + 1) + " (" + binding + "; " + status + "), " +
                       std::string(prefixes[curve]) + std::string(c.lanes[k]));
          const std::size_t lane = curve * c.lanes.size() + k;
          const std::string_view expected = expected_fill(c.lanes[k], k, binding, status);
          const auto found = filled.find(std::pair(row, lane));
          EXPECT_EQ(found == filled.end() ? "" : found->second, expected);
          if (!expected.empty()) ++expected_bands;
        }
      }
    EXPECT_EQ(filled.size(), expected_bands);

    // The names left of the strip, top down, and the legend's entries.
    std::vector<std::string> names;
    for (const test::DrawnText& t : test::texts_within(drawn, {0, strip.bottom, strip.left, strip.top}))
      names.push_back(t.text);
    EXPECT_EQ(names, std::vector<std::string>(c.lane_names.begin(), c.lane_names.end()));
    for (std::string_view entry : c.legend) EXPECT_TRUE(test::has_text(drawn, entry)) << entry;
    EXPECT_TRUE(test::has_text(drawn, c.title));
    EXPECT_TRUE(test::has_text(drawn, c.limits_line));
  }
}

// The highest power's figures are figures of a study that has them: a
// chart of them without --max-power is a bad argument that says so, and a
// figure that is none lists the study's, theirs among them with it.
TEST(ChartMaxPower, FiguresOfTheHighestPowerNeedMaxPower) {
  const std::string plain_figures =
      "gross_mwe, gross_heat_rate, steam_flow, backpressure, cond_dt_f, cond_out_f, ocean_dt_f, discharge_gpm, "
      "value_per_day, gain_loss_per_day, bp_alarm, dt_alarm, temp_alarm, model_gross_mwe, model_heat_rate";
  const struct {
    std::vector<std::string_view> args;
    std::string err;
  } cases[] = {
      {{"--plot-figures", "max_power_level"}, "max_power_level: 'max_power_level' needs --max-power"},
      {{"--plot-figures", "gross_mwe,lost_mwe"}, "gross_mwe,lost_mwe: 'lost_mwe' needs --max-power"},
      {{"--plot-figures", "binding_limit"},
       "binding_limit: 'binding_limit' is no figure of the table (the figures are " + plain_figures + ")"},
      {{"--max-power", "--plot-figures", "binding_limit"},
       "binding_limit: 'binding_limit' is no figure of the table (the figures are " + plain_figures +
           ", max_power_level, lost_mwe)"},
      // The changed case's own column is drawn as the changed curve of
      // max_power_level.
      {{"--max-power", "--change", "intake_temp_f=5", "--plot-figures", "changed_max_power_level"},
       "changed_max_power_level: 'changed_max_power_level' is no figure of the table (the figures are " +
           plain_figures + ", max_power_level, lost_mwe)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    TempDir dir;
    std::vector<std::string_view> args = c.args;
    const std::string chart = dir.file("chart.svg");
    args.insert(args.end(), {"intake_temp_f=80:90:5", "--plot", chart});
    const test::RunResult r = test::run_table_command(args);
    EXPECT_EQ(r.status, table_status_bad_arguments);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "corvale-table: " + c.err + "\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
  }
  TempDir dir;
  const std::string chart = dir.file("chart.svg");
  const test::RunResult r = test::run_table_command(
      {"intake_temp_f=80:90:5", "--max-power", "--plot", chart, "--plot-figures", "max_power_level,lost_mwe"});
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace corvale
