// A chart's display list on its own: what its strip, panels and legend
// hold, decided from the collected points and the captions without PLplot
// and without a file.
#include "table/chart/chart_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/chart/chart_marks.h"
#include "table/chart/chart_time.h"
#include "table/series/series_builder.h"
#include "table/common/status_words.h"
#include "table/study/table_point.h"
#include "tests/table/solved_rows.h"
#include "tests/test_support.h"

namespace corvale {
namespace {

constexpr std::size_t gross_mwe = result_index("gross_mwe");
constexpr std::size_t backpressure = result_index("backpressure");
constexpr std::size_t bp_alarm = result_index("bp_alarm");

// The chart of `args` before its --plot, fed row by row as the run feeds
// it, its figures found among its table's columns as the run finds them.
class Chart {
 public:
  explicit Chart(std::vector<std::string_view> args, const Series* series = nullptr)
      : request_(request_of(args)),
        layout_(layout_of(request_, series)),
        points_(request_, layout_, series),
        captions_(request_, layout_, table_start_state(request_), series) {}

  void add(const SolvedPoint& row, const SolvedPoint* changed = nullptr, std::string_view label = {}) {
    points_.add(row, changed, label);
  }
  ChartDisplay display() {
    points_.finish();
    captions_.finish(points_);
    return chart_display(points_, captions_);
  }

 private:
  static TableRequest request_of(std::vector<std::string_view> args) {
    args.insert(args.end(), {"--plot", "chart.svg"});
    return parse_table_args(args);
  }
  static TableLayout layout_of(TableRequest& request, const Series* series) {
    return test::study_layout(request, series);
  }

  TableRequest request_;
  TableLayout layout_;
  ChartPoints points_;
  ChartCaptions captions_;
};

struct RowFacts {
  float mwe;    // gross output, MW
  float level;  // the backpressure alarm as its figure holds it
  PointStatus status = PointStatus::settled;
  float swept = 0;  // the inner swept input
  float outer = 0;  // a grid's outer input
};

TableRow plain_row(const RowFacts& facts) {
  TableRow row;
  row.figures[gross_mwe] = facts.mwe;
  row.figures[backpressure] = 2;
  row.figures[bp_alarm] = facts.level;
  row.status = facts.status;
  row.swept_values = {facts.outer, facts.swept};
  if (facts.outer == 0) row.swept_values = {facts.swept, 0};
  return row;
}

SolvedPoint row_of(const RowFacts& facts) { return test::solved(plain_row(facts)); }

// A row at the highest power: what its search found.
SolvedPoint max_power_row(RowFacts facts, unsigned binding, bool is_shutdown = false) {
  TableRow row = plain_row(facts);
  PowerSearch search;
  search.own_power_level = 1;
  search.max_power_level = is_shutdown ? 0.25f : 0.8f;
  search.binding = binding;
  search.is_limits_not_met = is_shutdown;
  return test::at_power(row, search);
}

PlotColour given_colour() { return lane_colour(0, 1, false); }
PlotColour changed_colour() { return lane_colour(0, 1, true); }

bool operator==(PlotColour a, PlotColour b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// With --max-power each curve has a group of lanes, one per chosen limit
// and then the stops and shutdowns that occur, top down in that order;
// each lane is filled where its limit bound that curve's own row, in the
// limit's ink, and a line parts the groups.
TEST(ChartDisplay, MaxPowerStripHasALaneForEachLimitOfEachCurveInOrder) {
  Chart chart({"intake_temp_f=70:90:10", "--max-power", "--limits", "bp-trip,rise,outlet", "--change",
               "intake_temp_f=5", "--plot-figures", "max_power_level"});
  const SolvedPoint changed[] = {max_power_row({600, 0, PointStatus::settled, 70}, breaks_outlet),
                              max_power_row({0, 0, PointStatus::settled, 80}, breaks_backpressure, true),
                              max_power_row({500, 0, PointStatus::not_converged, 90}, stops_not_converged)};
  chart.add(max_power_row({650, 0, PointStatus::settled, 70}, breaks_rise), &changed[0]);
  chart.add(max_power_row({640, 0, PointStatus::settled, 80}, 0), &changed[1]);
  chart.add(max_power_row({630, 0, PointStatus::settled, 90}, breaks_rise | breaks_outlet), &changed[2]);
  const ChartDisplay display = chart.display();
  const DisplayStrip& strip = display.strip;

  const BindingLane kinds[] = {BindingLane::backpressure, BindingLane::rise, BindingLane::outlet,
                               BindingLane::stopped, BindingLane::limits_not_met};
  // Each lane's fills: the x its runs start at (rows at 70, 80, 90, each
  // reaching halfway to its neighbours) and their inks.
  struct Fill {
    double left, right;
    ChartInk ink;
  };
  const std::vector<Fill> expected[] = {
      // The given case: the rise at 70 and 90, the outlet at 90.
      {}, {{65, 75, ChartInk::bound_rise}, {85, 95, ChartInk::bound_rise}}, {{85, 95, ChartInk::bound_outlet}}, {}, {},
      // The changed case: its own rows, not the given case's.
      {{75, 85, ChartInk::bound_bp}}, {}, {{65, 75, ChartInk::bound_outlet}},
      {{85, 95, ChartInk::stopped_not_converged}}, {{75, 85, ChartInk::shutdown}}};
  ASSERT_EQ(strip.lanes.size(), 10u);
  EXPECT_EQ(strip.lane_count, 10.0);
  for (std::size_t i = 0; i < strip.lanes.size(); ++i) {
    SCOPED_TRACE("lane " + std::to_string(i));
    const StripLane& lane = strip.lanes[i];
    EXPECT_EQ(lane.curve, i / 5);
    EXPECT_EQ(lane.limit, kinds[i % 5]);
    EXPECT_EQ(lane.top, 10.0 - static_cast<double>(i));
    EXPECT_EQ(lane.bottom, lane.top - 1);
    ASSERT_EQ(lane.fills.size(), expected[i].size());
    for (std::size_t f = 0; f < lane.fills.size(); ++f) {
      EXPECT_EQ(lane.fills[f].left, expected[i][f].left);
      EXPECT_EQ(lane.fills[f].right, expected[i][f].right);
      EXPECT_EQ(lane.fills[f].bottom, lane.bottom);
      EXPECT_EQ(lane.fills[f].top, lane.top);
      EXPECT_EQ(lane.fills[f].paint.ink, expected[i][f].ink);
    }
  }
  EXPECT_EQ(strip.group_lines, (std::vector<double>{5}));
  EXPECT_FALSE(strip.empty_note.has_value());
  // 140 units of strip hold 112 units of lanes: only the groups are named.
  ASSERT_EQ(strip.labels.size(), 2u);
  EXPECT_EQ(strip.labels[0].at, 0.75);
  EXPECT_EQ(strip.labels[1].at, 0.25);
}

// Without --max-power the strip is each curve's backpressure levels, and
// a strip with nothing in it says so.
TEST(ChartDisplay, LevelStripFillsEachCurvesLevelsAndSaysWhenThereAreNone) {
  Chart levels({"intake_temp_f=70:90:10", "--change", "intake_temp_f=5"});
  const SolvedPoint changed = row_of({600, 3, PointStatus::settled, 80});
  levels.add(row_of({650, 0, PointStatus::settled, 70}));
  levels.add(row_of({640, 1, PointStatus::settled, 80}), &changed);
  levels.add(row_of({630, 2, PointStatus::settled, 90}));
  const DisplayStrip strip = levels.display().strip;
  ASSERT_EQ(strip.lanes.size(), 2u);
  EXPECT_FALSE(strip.lanes[0].limit.has_value());
  ASSERT_EQ(strip.lanes[0].fills.size(), 2u);
  EXPECT_EQ(strip.lanes[0].fills[0].paint.ink, ChartInk::bp_level_1);
  EXPECT_EQ(strip.lanes[0].fills[1].paint.ink, ChartInk::bp_level_2);
  ASSERT_EQ(strip.lanes[1].fills.size(), 2u);  // the changed case's own level at 80
  EXPECT_EQ(strip.lanes[1].fills[0].paint.ink, ChartInk::bp_level_3);
  EXPECT_EQ(strip.lanes[1].fills[0].left, 75.0);
  EXPECT_EQ(strip.lanes[1].fills[1].paint.ink, ChartInk::bp_level_2);
  EXPECT_FALSE(strip.empty_note.has_value());
  EXPECT_TRUE(strip.group_lines.empty());

  Chart calm({"intake_temp_f=70:90:10"});
  for (float at : {70.0f, 80.0f, 90.0f}) calm.add(row_of({650, 0, PointStatus::settled, at}));
  const DisplayStrip calm_strip = calm.display().strip;
  ASSERT_TRUE(calm_strip.empty_note.has_value());
  EXPECT_EQ(calm_strip.empty_note->text, "no backpressure alarm");
  ASSERT_EQ(calm_strip.labels.size(), 1u);
  EXPECT_EQ(calm_strip.labels[0].text, "BP level");
}

// Each case's curve is its own rows in its own colour: sound rows joined,
// every other row a mark of its own that breaks the line, a sound row
// alone between marks a dot; a shutdown is a square, a failed row stands
// below every figure.
TEST(ChartDisplay, CurvesAreTheirCasesRowsInTheirColoursBrokenByMarks) {
  Chart chart({"intake_temp_f=60:100:10", "--max-power", "--change", "intake_temp_f=5", "--plot-figures",
               "gross_mwe"});
  const SolvedPoint changed[] = {
      max_power_row({600, 0, PointStatus::settled, 60}, 0), max_power_row({590, 0, PointStatus::settled, 70}, 0),
      max_power_row({580, 0, PointStatus::settled, 80}, 0), max_power_row({570, 0, PointStatus::settled, 90}, 0),
      max_power_row({560, 0, PointStatus::settled, 100}, 0)};
  chart.add(max_power_row({650, 0, PointStatus::settled, 60}, 0), &changed[0]);
  chart.add(max_power_row({640, 0, PointStatus::settled, 70}, 0), &changed[1]);
  chart.add(max_power_row({630, 0, PointStatus::settled, 80}, breaks_backpressure, true), &changed[2]);
  chart.add(max_power_row({620, 0, PointStatus::settled, 90}, 0), &changed[3]);
  chart.add(max_power_row({0, 0, PointStatus::unable_to_compute, 100}, stops_unable_to_compute), &changed[4]);
  const ChartDisplay display = chart.display();
  ASSERT_EQ(display.panels.size(), 1u);
  const DisplayPanel& panel = display.panels[0];
  ASSERT_EQ(panel.curves.size(), 2u);

  const DisplayCurve& given = panel.curves[0];
  EXPECT_EQ(given.c, 0u);
  EXPECT_TRUE(given.rgb == given_colour());
  struct Piece {
    std::vector<double> xs, ys;
    std::string_view glyph;
  };
  const Piece expected[] = {{{60, 70}, {650, 640}, ""},
                            {{80}, {630}, limits_not_met_mark},
                            {{90}, {620}, lone_point_mark},
                            {{100}, {failed_mark_y(panel.y)}, failed_mark}};
  ASSERT_EQ(given.pieces.size(), std::size(expected));
  for (std::size_t i = 0; i < given.pieces.size(); ++i) {
    SCOPED_TRACE("piece " + std::to_string(i));
    EXPECT_EQ(given.pieces[i].xs, expected[i].xs);
    EXPECT_EQ(given.pieces[i].ys, expected[i].ys);
    EXPECT_EQ(given.pieces[i].glyph, expected[i].glyph);
  }
  const DisplayCurve& changed_curve = panel.curves[1];
  EXPECT_EQ(changed_curve.c, 1u);
  EXPECT_TRUE(changed_curve.rgb == changed_colour());
  ASSERT_EQ(changed_curve.pieces.size(), 1u);
  EXPECT_EQ(changed_curve.pieces[0].ys, (std::vector<double>{600, 590, 580, 570, 560}));
  EXPECT_EQ(changed_curve.pieces[0].glyph, "");
}

// A fitted input whose reading may be off has a band under its curve, in
// the given case's colour, a polygon per run of rows along the high edge
// and back along the low one; a row without edges breaks it, and a row
// alone is a bar. Without --uncertainty there is none.
TEST(ChartDisplay, FittedInputWithUncertaintyHasItsBand) {
  auto fitted_row = [](float x, std::optional<float> low, std::optional<float> high) {
    TableRow row = plain_row({650, 0, PointStatus::settled, x});
    FitResult fit;
    fit.outcome = TargetOutcome::met;
    fit.count = 1;
    fit.values[0] = 70;
    fit.lows[0] = low;
    fit.highs[0] = high;
    return test::with_fit(row, fit);
  };
  const std::vector<std::string_view> fit = {"circ_gpm=250000:290000:10000", "--solve",
                                             "intake_temp_f:backpressure=3", "--plot-figures",
                                             "gross_mwe,intake_temp_f"};
  std::vector<std::string_view> uncertain = fit;
  uncertain.insert(uncertain.end(), {"--uncertainty", "backpressure=0.1"});
  Chart chart(uncertain);
  chart.add(fitted_row(250000, 68, 73));
  chart.add(fitted_row(260000, 69, 74));
  chart.add(fitted_row(270000, 69, std::nullopt));
  chart.add(fitted_row(280000, 67, 72));
  chart.add(fitted_row(290000, std::nullopt, std::nullopt));
  const ChartDisplay display = chart.display();
  ASSERT_EQ(display.panels.size(), 2u);
  EXPECT_TRUE(display.panels[0].bands.empty());
  ASSERT_EQ(display.panels[1].bands.size(), 1u);
  const DisplayBand& band = display.panels[1].bands[0];
  EXPECT_TRUE(band.rgb == given_colour());
  ASSERT_EQ(band.runs.size(), 2u);
  EXPECT_EQ(band.runs[0].xs, (std::vector<double>{250000, 260000, 260000, 250000}));
  EXPECT_EQ(band.runs[0].ys, (std::vector<double>{73, 74, 69, 68}));
  // 1.6 units of the panel's 636, in x.
  const double half = 0.8 * (display.x.window.high - display.x.window.low) / 636;
  EXPECT_EQ(band.runs[1].xs, (std::vector<double>{280000 - half, 280000 + half, 280000 + half, 280000 - half}));
  EXPECT_EQ(band.runs[1].ys, (std::vector<double>{72, 72, 67, 67}));

  Chart certain(fit);
  certain.add(fitted_row(250000, 68, 73));
  EXPECT_TRUE(certain.display().panels[1].bands.empty());
}

// The legend's rows: a row per curve, band, mark, level and limit the
// chart holds, in that order, and none for a kind it does not hold.
TEST(ChartDisplay, LegendHasARowForEachKindPresentAndNoneForKindsAbsent) {
  struct Row {
    LegendSample sample;
    std::string text;
    ChartInk ink = ChartInk::black;
    std::string_view glyph = {};
  };
  auto expect_rows = [](const DisplayLegend& legend, const std::vector<Row>& expected) {
    ASSERT_EQ(legend.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(expected[i].text);
      EXPECT_EQ(legend.rows[i].sample, expected[i].sample);
      EXPECT_EQ(legend.rows[i].text.text, expected[i].text);
      EXPECT_EQ(legend.rows[i].glyph, expected[i].glyph);
      if (expected[i].sample == LegendSample::swatch) {
        EXPECT_EQ(legend.rows[i].paint.ink, expected[i].ink);
      }
    }
  };
  {
    SCOPED_TRACE("sound rows: the curve alone");
    Chart chart({"intake_temp_f=70:90:10"});
    for (float at : {70.0f, 80.0f, 90.0f}) chart.add(row_of({650, 0, PointStatus::settled, at}));
    const DisplayLegend legend = chart.display().legend;
    ASSERT_EQ(legend.rows.size(), 1u);
    expect_rows(legend, {{LegendSample::line, legend.rows[0].text.text}});
    EXPECT_EQ(legend.rows[0].paint.ink, ChartInk::curve);
    EXPECT_TRUE(legend.rows[0].paint.rgb == given_colour());
  }
  {
    SCOPED_TRACE("a trip and a level below it");
    Chart chart({"intake_temp_f=70:90:10"});
    chart.add(row_of({650, 0, PointStatus::settled, 70}));
    chart.add(row_of({640, 1, PointStatus::settled, 80}));
    chart.add(row_of({0, 3, PointStatus::settled, 90}));
    const DisplayLegend legend = chart.display().legend;
    ASSERT_FALSE(legend.rows.empty());
    expect_rows(legend, {{LegendSample::line, legend.rows[0].text.text},
                                         {LegendSample::glyph, std::string(tripped_status), {}, tripped_mark},
                                         {LegendSample::swatch, "BP 1: above recommended", ChartInk::bp_level_1},
                                         {LegendSample::swatch, "BP 3: reactor trip", ChartInk::bp_level_3}});
  }
  {
    SCOPED_TRACE("the highest power: a shutdown and the limits that bound");
    Chart chart({"intake_temp_f=70:90:10", "--max-power", "--change", "intake_temp_f=5"});
    const SolvedPoint shutdown = max_power_row({0, 0, PointStatus::settled, 80}, breaks_backpressure, true);
    chart.add(max_power_row({650, 0, PointStatus::settled, 70}, breaks_outlet));
    chart.add(max_power_row({640, 0, PointStatus::settled, 80}, 0), &shutdown);
    chart.add(max_power_row({630, 0, PointStatus::settled, 90}, 0));
    const ChartDisplay display = chart.display();
    ASSERT_EQ(display.legend.rows.size(), 6u);
    EXPECT_TRUE(display.legend.rows[1].paint.rgb == changed_colour());
    expect_rows(display.legend,
                {{LegendSample::line, display.legend.rows[0].text.text},
                 {LegendSample::line, display.legend.rows[1].text.text},
                 {LegendSample::glyph, std::string(limits_not_met_status), {}, limits_not_met_mark},
                 {LegendSample::swatch, "bound by bp-alarm", ChartInk::bound_bp},
                 {LegendSample::swatch, "bound by outlet", ChartInk::bound_outlet},
                 {LegendSample::swatch, std::string(limits_not_met_status) + ": shutdown", ChartInk::shutdown}});
  }
}

// The legend of a chart that holds every kind there is, one panel over a
// strip of many lanes: its rows stand top down, no two overlapping, each
// row's swatch and text on the page, which runs below the legend's box
// (the footer's room) to its foot.
TEST(ChartDisplay, LegendRowsNeitherOverlapNorLeaveThePage) {
  Chart chart({"cleanliness=0.6:1:0.05", "intake_temp_f=70:90:10", "--max-power", "--limits", "bp-trip,rise,outlet",
               "--solve", "circ_gpm:backpressure=3", "--within", "circ_gpm=200000:400000", "--uncertainty",
               "backpressure=0.1", "--plot-figures", "circ_gpm"});
  // Each kind of mark, and each limit and stop, among the rows.
  struct Kind {
    PointStatus status;
    float level;
    bool is_beyond_fit;
    unsigned binding;
    bool is_shutdown;
    TargetOutcome outcome;
  } kinds[] = {
      {PointStatus::settled, 0, false, breaks_backpressure, false, TargetOutcome::met},
      {PointStatus::settled, 0, true, breaks_rise, false, TargetOutcome::met},
      {PointStatus::not_converged, 0, false, breaks_outlet, false, TargetOutcome::met},
      {PointStatus::settled, 3, false, stops_not_converged, false, TargetOutcome::met},
      {PointStatus::settled, 0, false, breaks_backpressure, true, TargetOutcome::met},
      {PointStatus::unable_to_compute, 0, false, stops_unable_to_compute, false, TargetOutcome::met},
      {PointStatus::unable_to_compute, 0, false, 0, false, TargetOutcome::above_range},
  };
  std::size_t k = 0;
  for (int i = 0; i <= 8; ++i)
    for (float at : {70.0f, 80.0f, 90.0f}) {
      const Kind& kind = kinds[k++ % std::size(kinds)];
      SolvedPoint row = max_power_row({600, kind.level, kind.status, at, 0.6f + 0.05f * static_cast<float>(i)},
                                      kind.binding, kind.is_shutdown);
      row.row.is_beyond_fit = kind.is_beyond_fit;
      FitResult fit;
      fit.outcome = kind.outcome;
      fit.count = 1;
      fit.values[0] = 300000;
      fit.lows[0] = 290000;
      fit.highs[0] = 310000;
      row.row.has_no_solution = !fit.is_met();
      row.results.set(fit);
      chart.add(row);
    }
  const ChartDisplay display = chart.display();
  const DisplayLegend& legend = display.legend;
  // Eight curves, the count of all, the band, six marks and six of what
  // bound the power.
  ASSERT_EQ(legend.rows.size(), 22u);
  EXPECT_EQ(legend.box.bottom, 60.0);
  const double width = legend.box.right - legend.box.left, height = legend.box.top - legend.box.bottom;
  for (std::size_t i = 0; i < legend.rows.size(); ++i) {
    const LegendRow& row = legend.rows[i];
    SCOPED_TRACE(row.text.text);
    EXPECT_LE(row.text.height_units, body_text_units);
    EXPECT_EQ(row.text.x, legend_text_at_units);
    EXPECT_LE(row.text.x + text_width_units(row.text.text, row.text.height_units), width);
    const FilledRect swatch = legend_swatch(row.text.y, row.paint);
    EXPECT_GE(swatch.bottom, -legend.box.bottom);
    EXPECT_LE(swatch.top, height);
    if (i == 0) continue;
    const FilledRect above = legend_swatch(legend.rows[i - 1].text.y, legend.rows[i - 1].paint);
    EXPECT_LE(swatch.top, above.bottom);
    EXPECT_GE(legend.rows[i - 1].text.y - row.text.y, body_text_units);
  }
}

// A time axis across September into October labels each month at its
// first day, or, over a fortnight, every other day across the month's end.
TEST(ChartDisplay, TimeAxisFromSeptemberToOctoberLabelsItsMonthsInOrder) {
  using namespace std::chrono;
  Series series;
  series.has_label = true;
  struct ExpectedTick {
    std::string_view text, time;
  };
  struct Case {
    std::string_view name;
    sys_days first, last;  // daily rows from the one to the other
    std::vector<ExpectedTick> ticks;
  } cases[] = {
      {"July to November", 2026y / July / 20, 2026y / November / 20,
       {{"Aug", "2026-08-01"}, {"Sep", "2026-09-01"}, {"Oct", "2026-10-01"}, {"Nov", "2026-11-01"}}},
      // Days from 1970-01-01 by two: 2026-09-24 is day 20,720.
      {"a fortnight", 2026y / September / 24, 2026y / October / 7,
       {{"Sep 24", "2026-09-24"}, {"Sep 26", "2026-09-26"}, {"Sep 28", "2026-09-28"}, {"Sep 30", "2026-09-30"},
        {"Oct 02", "2026-10-02"}, {"Oct 04", "2026-10-04"}, {"Oct 06", "2026-10-06"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chart chart({"--series", "s.csv"}, &series);
    for (sys_days day = c.first; day <= c.last; day += days{1}) {
      year_month_day date{day};
      char label[16];
      std::snprintf(label, sizeof label, "%04d-%02u-%02u", static_cast<int>(date.year()),
                    static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
      chart.add(row_of({650, 0}), nullptr, label);
    }
    const DisplayXAxis x = chart.display().x;
    EXPECT_TRUE(x.is_listed);
    ASSERT_EQ(x.ticks.size(), c.ticks.size());
    for (std::size_t i = 0; i < x.ticks.size(); ++i) {
      SCOPED_TRACE(c.ticks[i].text);
      EXPECT_EQ(x.ticks[i].text, c.ticks[i].text);
      EXPECT_EQ(x.ticks[i].x, *iso_seconds(c.ticks[i].time));
    }
  }
}

}  // namespace
}  // namespace corvale
