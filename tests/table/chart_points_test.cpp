// The chart's points on their own: what the table's rows leave for the
// drawing, per point and case, without PLplot and without a file.
#include "table/chart/chart_points.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/chart/chart_marks.h"
#include "table/series/series_builder.h"
#include "table/study/table_columns.h"
#include "tests/table/solved_rows.h"
#include "tests/test_support.h"

namespace corvale {
namespace {

using test::hex;

constexpr std::size_t gross_mwe = result_index("gross_mwe");
constexpr std::size_t backpressure = result_index("backpressure");
constexpr std::size_t bp_alarm = result_index("bp_alarm");

// The points, none yet, of a chart with `args` before its --plot, its
// figures found among its table's columns (with the highest power's, as
// its solver adds them) as the run finds them.
ChartPoints chart_points(std::vector<std::string_view> args, const Series* series = nullptr) {
  args.insert(args.end(), {"--plot", "chart.svg"});
  TableRequest request = parse_table_args(args);
  TableLayout layout = test::study_layout(request, series);
  return ChartPoints(request, layout, series);
}

struct RowFacts {
  float mwe;    // gross output, MW
  float inhg;   // backpressure, in.Hg
  float level;  // the backpressure alarm as its figure holds it
  PointStatus status = PointStatus::settled;
  bool is_beyond_fit = false;
  std::array<float, 2> swept{};  // outer first
};

TableRow plain_row(const RowFacts& facts) {
  TableRow row;
  row.figures[gross_mwe] = facts.mwe;
  row.figures[backpressure] = facts.inhg;
  row.figures[bp_alarm] = facts.level;
  row.status = facts.status;
  row.is_beyond_fit = facts.is_beyond_fit;
  row.swept_values = facts.swept;
  return row;
}

SolvedPoint row_of(const RowFacts& facts) { return test::solved(plain_row(facts)); }

// What the drawing reads of one point in one case.
struct PointFacts {
  PointStatus status;
  int level;
  bool is_beyond_fit;
  std::string_view mark;
};

void expect_point(const ChartPoints& points, std::size_t point, std::size_t c, const PointFacts& expected) {
  SCOPED_TRACE("point " + std::to_string(point) + ", case " + std::to_string(c));
  PointFlags flags = points.flag(point, c);
  EXPECT_EQ(flags.status(), expected.status);
  EXPECT_EQ(flags.bp_level(), expected.level);
  EXPECT_EQ(flags.is_beyond_fit(), expected.is_beyond_fit);
  EXPECT_EQ(mark_of(flags), expected.mark);
}

// A changed case is a lane of its own: its figures and flags stay its own,
// not the given case's, and a row without its changed case lends the given
// one to both lanes.
TEST(ChartPoints, EachCaseKeepsItsOwnFiguresAndFlags) {
  ChartPoints points = chart_points(
      {"circ_gpm=100000:300000:100000", "--change", "circ_gpm=-5000", "--plot-figures", "backpressure,gross_mwe"});
  SolvedPoint changed = row_of({641.25f, 3.5f, 2, PointStatus::settled, true, {300000}});
  points.add(row_of({0, 7.25f, 3, PointStatus::settled, true, {100000}}), nullptr, {});
  points.add(row_of({654.8f, 1.53f, 0, PointStatus::settled, false, {200000}}), nullptr, {});
  points.add(row_of({647.5f, 2.5f, 1, PointStatus::not_converged, false, {300000}}), &changed, {});
  points.finish();

  EXPECT_EQ(points.cases, 2u);
  EXPECT_EQ(points.lane_count(), 2u);
  EXPECT_EQ(points.x, (std::vector<double>{100000, 200000, 300000}));
  EXPECT_EQ(points.values, (std::vector<float>{7.25f, 0, 7.25f, 0, 1.53f, 654.8f, 1.53f, 654.8f, 2.5f, 647.5f,
                                               3.5f, 641.25f}));
  EXPECT_EQ(hex(points.value(2, 1, 1)), hex(641.25f));
  expect_point(points, 0, 0, {PointStatus::settled, 3, true, tripped_mark});
  expect_point(points, 0, 1, {PointStatus::settled, 3, true, tripped_mark});
  expect_point(points, 1, 1, {PointStatus::settled, 0, false, ""});
  expect_point(points, 2, 0, {PointStatus::not_converged, 1, false, not_converged_mark});
  expect_point(points, 2, 1, {PointStatus::settled, 2, true, beyond_fit_mark});
}

// A row that could not be computed has no alarm level, whatever its figure
// holds, so that no band is drawn for it; a level beyond 0 to 3 is held
// at the nearest end.
TEST(ChartPoints, AlarmLevelIsHeldWithinItsRangeAndAFailedRowHasNone) {
  ChartPoints points = chart_points({});
  points.add(row_of({0, 0, 3, PointStatus::unable_to_compute}), nullptr, {});
  points.add(row_of({0, 0, 7}), nullptr, {});
  points.add(row_of({0, 0, -1}), nullptr, {});
  expect_point(points, 0, 0, {PointStatus::unable_to_compute, 0, false, failed_mark});
  expect_point(points, 1, 0, {PointStatus::settled, 3, false, tripped_mark});
  expect_point(points, 2, 0, {PointStatus::settled, 0, false, ""});
}

// A grid's lanes: a block of points per outer value, in the table's
// order, x the inner input's value.
TEST(ChartPoints, GridStartsABlockAtEachOuterValue) {
  ChartPoints points = chart_points({"cleanliness=0.6:1:0.2", "circ_gpm=200000:300000:100000"});
  const std::array<float, 2> swept[] = {{0.6f, 200000}, {0.6f, 300000}, {0.8f, 200000},
                                        {0.8f, 300000}, {1, 200000},    {1, 300000}};
  for (const auto& s : swept) points.add(row_of({650, 2, 0, PointStatus::settled, false, s}), nullptr, {});

  EXPECT_EQ(points.block_starts, (std::vector<std::size_t>{0, 2, 4}));
  EXPECT_EQ(points.outer_values, (std::vector<float>{0.6f, 0.8f, 1}));
  EXPECT_EQ(points.block_end(1), 4u);
  EXPECT_EQ(points.block_end(2), 6u);
  EXPECT_EQ(points.lane_count(), 3u);
  EXPECT_EQ(points.x, (std::vector<double>{200000, 300000, 200000, 300000, 200000, 300000}));
  EXPECT_FALSE(points.has_listed_x_ticks());
}

// A series is drawn over time while every label is one; a single label
// that is none puts every row, the earlier ones too, on row numbers.
TEST(ChartPoints, SeriesLabelThatIsNoTimeNumbersEveryRow) {
  Series series;
  series.has_label = true;
  struct Case {
    std::string_view name;
    std::vector<std::string_view> labels;
    std::vector<double> x;
    bool is_time_axis;
  } cases[] = {
      {"times", {"2026-01-01T00:00", "2026-01-01T01:00", "2026-01-02"}, {1767225600, 1767229200, 1767312000}, true},
      {"a name among times", {"2026-01-01T00:00", "noon", "2026-01-02"}, {1, 2, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartPoints points = chart_points({"--series", "s.csv"}, &series);
    for (std::string_view label : c.labels) points.add(row_of({650, 2, 0}), nullptr, label);
    points.finish();
    EXPECT_EQ(points.x, c.x);
    EXPECT_EQ(points.is_time_axis, c.is_time_axis);
    EXPECT_EQ(points.is_row_axis(), !c.is_time_axis);
    EXPECT_EQ(points.first_label, c.labels.front());
    EXPECT_EQ(points.last_label, c.labels.back());
    EXPECT_EQ(points.block_starts, (std::vector<std::size_t>{0}));
  }
}

// A figure that is no number is not drawn as a value and, like a trip or
// an unconverged row, leaves the y axis to the settled rows; with no
// settled row left, every drawn value spans it.
TEST(ChartPoints, FigureThatIsNoNumberIsNotDrawnAndSpansNoAxis) {
  ChartPoints points = chart_points({"--plot-figures", "gross_mwe"});
  points.add(row_of({std::nanf(""), 2, 0}), nullptr, {});
  points.add(row_of({600, 2, 0}), nullptr, {});
  points.add(row_of({0, 2, 3}), nullptr, {});
  points.add(row_of({700, 2, 0, PointStatus::not_converged}), nullptr, {});
  points.add(row_of({620, 2, 0}), nullptr, {});
  EXPECT_FALSE(points.is_drawable(0, 0, 0));
  EXPECT_TRUE(points.is_drawable(2, 0, 0));
  PlotWindow settled = points.y_window(0);
  EXPECT_EQ(settled.low, 599.0);
  EXPECT_EQ(settled.high, 621.0);

  ChartPoints unsettled = chart_points({"--plot-figures", "gross_mwe"});
  unsettled.add(row_of({0, 2, 3}), nullptr, {});
  unsettled.add(row_of({700, 2, 0, PointStatus::not_converged}), nullptr, {});
  unsettled.add(row_of({5, 2, 0, PointStatus::unable_to_compute}), nullptr, {});
  PlotWindow drawn = unsettled.y_window(0);
  EXPECT_EQ(drawn.low, -35.0);
  EXPECT_EQ(drawn.high, 735.0);
}

// A row at the highest power: what its search found.
SolvedPoint max_power_row(float mwe, float power, unsigned binding, bool is_shutdown = false,
                       PointStatus status = PointStatus::settled) {
  TableRow row = plain_row({mwe, 2, 0, status});
  PowerSearch search;
  search.own_power_level = 1;
  search.max_power_level = power;
  search.binding = binding;
  search.is_limits_not_met = is_shutdown;
  return test::at_power(row, search);
}

// With --max-power each case keeps what bound its own power and whether it
// shut down; the power found is read from the row's search as the table
// reads it. A shutdown, whose figures are the lowest power's, is a mark
// before no convergence and leaves the y axis to the others.
TEST(ChartPoints, MaxPowerCaseKeepsWhatBoundItAndAShutdownIsAMarkOffTheYAxis) {
  ChartPoints points =
      chart_points({"intake_temp_f=70:90:10", "--max-power", "--change", "intake_temp_f=5", "--plot-figures",
                    "max_power_level,gross_mwe"});
  SolvedPoint changed = max_power_row(130, 0.25f, breaks_backpressure | breaks_outlet, true);
  SolvedPoint stopped = max_power_row(0, 0.25f, stops_not_converged, true, PointStatus::not_converged);
  points.add(max_power_row(650, 1, 0), nullptr, {});
  points.add(max_power_row(400, 0.637f, breaks_rise), &changed, {});
  points.add(max_power_row(280, 0.475f, breaks_backpressure | breaks_outlet), &stopped, {});

  EXPECT_EQ(points.values, (std::vector<float>{1, 650, 1, 650, 0.637f, 400, 0.25f, 130, 0.475f, 280, 0.25f, 0}));
  const struct {
    std::size_t point, c;
    unsigned binding;
    bool is_shutdown;
    std::string_view mark;
  } expected[] = {
      {0, 0, 0, false, ""},
      {1, 0, breaks_rise, false, ""},
      {1, 1, breaks_backpressure | breaks_outlet, true, limits_not_met_mark},
      {2, 0, breaks_backpressure | breaks_outlet, false, ""},
      {2, 1, stops_not_converged, true, limits_not_met_mark},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE("point " + std::to_string(e.point) + ", case " + std::to_string(e.c));
    EXPECT_EQ(points.binding(e.point, e.c), e.binding);
    EXPECT_EQ(points.flag(e.point, e.c).is_limits_not_met(), e.is_shutdown);
    EXPECT_EQ(points.flag(e.point, e.c).is_in_y_range(), !e.is_shutdown);
    EXPECT_EQ(mark_of(points.flag(e.point, e.c)), e.mark);
  }
  // 0.475 to 1, widened by a twentieth: the shutdowns' 0.25 is left out.
  const double lowest = 0.475f;
  EXPECT_EQ(points.y_window(0).low, lowest - (1 - lowest) / 20);
  // A failure is a mark before a shutdown: the row has no figures.
  EXPECT_EQ(mark_of(PointFlags::of(max_power_row(0, 0.25f, stops_unable_to_compute, true,
                                                  PointStatus::unable_to_compute).row)),
            failed_mark);
}

// A row whose inputs were fitted, at `value` with its band from `low` to
// `high` (none when either is none); its targets not met when `outcome`
// says so, with no figures.
SolvedPoint fitted_row(float mwe, float value, std::optional<float> low, std::optional<float> high,
                    TargetOutcome outcome = TargetOutcome::met) {
  TableRow row = plain_row({mwe, 2, 0, outcome == TargetOutcome::met ? PointStatus::settled : PointStatus::unable_to_compute});
  FitResult fit;
  fit.outcome = outcome;
  fit.count = 1;
  fit.values[0] = value;
  fit.lows[0] = low;
  fit.highs[0] = high;
  return test::with_fit(row, fit);
}

// With --solve a fitted input is a figure of the given case alone, its
// band's edges read beside it and spanning its y axis; a row whose target
// was not met is a mark of its own, before a failure's, in every case.
TEST(ChartPoints, FittedInputIsTheGivenCasesWithItsBandAndAnUnsolvedRowIsAMark) {
  ChartPoints points = chart_points({"circ_gpm=250000:350000:50000", "--solve", "intake_temp_f:backpressure=3",
                                     "--uncertainty", "backpressure=0.1", "--change", "cleanliness=-0.1",
                                     "--plot-figures", "gross_mwe,intake_temp_f"});
  ASSERT_EQ(points.bands.size(), 1u);
  EXPECT_EQ(points.bands[0].panel, 1u);
  EXPECT_EQ(points.bands[0].low.csv_name, "intake_temp_f_low");
  EXPECT_EQ(points.bands[0].high.csv_name, "intake_temp_f_high");
  EXPECT_TRUE(points.has_curve(0, 1));
  EXPECT_FALSE(points.has_curve(1, 1));
  EXPECT_TRUE(points.has_curve(1, 0));

  const SolvedPoint unsolved = fitted_row(0, 29, std::nullopt, std::nullopt, TargetOutcome::above_range);
  const SolvedPoint changed = row_of({640, 2.5f, 1, PointStatus::settled, false, {300000}});
  points.add(fitted_row(650, 70, 68, 73), &changed, {});
  points.add(unsolved, &unsolved, {});
  points.add(fitted_row(651, 75.5f, 74, std::nullopt), &changed, {});

  EXPECT_EQ(hex(points.value(0, 0, 1)), hex(70.0f));
  EXPECT_TRUE(std::isnan(points.value(0, 1, 1)));  // the changed row fits nothing
  EXPECT_EQ(hex(points.value(0, 1, 0)), hex(640.0f));
  EXPECT_EQ(hex(points.band_edge(0, 0, false)), hex(68.0f));
  EXPECT_EQ(hex(points.band_edge(0, 0, true)), hex(73.0f));
  EXPECT_TRUE(std::isnan(points.band_edge(1, 0, false)));  // no solution, no band
  EXPECT_TRUE(std::isnan(points.band_edge(2, 0, true)));
  for (std::size_t c = 0; c < 2; ++c) {
    EXPECT_TRUE(points.flag(1, c).is_unsolved());
    EXPECT_EQ(mark_of(points.flag(1, c)), unsolved_mark);
    EXPECT_FALSE(points.is_drawable(1, c, 1));
    EXPECT_EQ(mark_of(points.flag(0, c)), "");
  }
  // 68 to 75.5, the band's low edge among them, widened by a twentieth.
  EXPECT_EQ(points.y_window(1).low, 68 - 7.5 / 20);
  EXPECT_EQ(points.y_window(1).high, 75.5 + 7.5 / 20);
}

}  // namespace
}  // namespace corvale
