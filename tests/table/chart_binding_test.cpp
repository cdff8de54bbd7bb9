// The lanes of a chart at the highest power and what fills them, without
// PLplot: each curve has a lane per chosen limit, and a lane of stops and
// one of shutdowns only when some row has one.
#include "table/chart/chart_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/study/table_columns.h"
#include "tests/table/solved_rows.h"

namespace corvale {
namespace {

// The points, none yet, of a sweep's chart at the highest power within
// `limits`; empty: not at the highest power.
ChartPoints points_within(std::string_view limits) {
  std::vector<std::string_view> args = {"intake_temp_f=70:90:10", "--plot", "chart.svg"};
  if (!limits.empty()) args.insert(args.end(), {"--max-power", "--limits", limits});
  TableRequest request = parse_table_args(args);
  TableLayout layout = test::study_layout(request);
  return ChartPoints(request, layout, nullptr);
}

SolvedPoint bound_row(unsigned binding, bool is_shutdown = false) {
  TableRow row;
  PowerSearch search;
  search.binding = binding;
  search.is_limits_not_met = is_shutdown;
  return test::at_power(row, search);
}

TEST(BindingStrip, LanesAreTheChosenLimitsThenTheStopsAndShutdownsThatOccur) {
  using enum BindingLane;
  const struct {
    std::string_view name, limits;
    std::vector<SolvedPoint> rows;
    std::vector<BindingLane> lanes;
  } cases[] = {
      {"not at the highest power", "", {SolvedPoint{}}, {}},
      {"the default limits, nothing bound", "bp-alarm,rise,outlet", {bound_row(0)}, {backpressure, rise, outlet}},
      {"backpressure alone", "bp-trip", {bound_row(breaks_backpressure)}, {backpressure}},
      {"a stop", "bp-trip,outlet", {bound_row(breaks_outlet), bound_row(stops_not_converged)},
       {backpressure, outlet, stopped}},
      {"a failed stop and a shutdown", "bp-recommended,rise",
       {bound_row(stops_unable_to_compute, true), bound_row(breaks_rise)},
       {backpressure, rise, stopped, limits_not_met}},
      {"a shutdown without a stop", "bp-alarm,outlet", {bound_row(breaks_backpressure | breaks_outlet, true)},
       {backpressure, outlet, limits_not_met}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChartPoints points = points_within(c.limits);
    for (const SolvedPoint& row : c.rows) points.add(row, nullptr, {});
    EXPECT_EQ(binding_lanes(points), c.lanes);
  }
}

// A row bound by two limits fills both their lanes; a failure fills the
// lane of stops in its own colour, before no convergence; a shutdown
// fills its lane and those of the limits that bind at the lowest power.
TEST(BindingStrip, EachLaneIsFilledByWhatBoundTheRowThere) {
  using enum BindingBand;
  ChartPoints points = points_within("bp-recommended,rise,outlet");
  points.add(bound_row(breaks_backpressure | breaks_outlet), nullptr, {});
  points.add(bound_row(stops_unable_to_compute | stops_not_converged, true), nullptr, {});
  points.add(bound_row(breaks_rise), nullptr, {});
  points.add(bound_row(stops_not_converged), nullptr, {});
  const std::vector<BindingLane> lanes = binding_lanes(points);
  ASSERT_EQ(lanes.size(), 5u);
  const std::vector<BindingBand> expected[] = {
      {backpressure, none, outlet, none, none},
      {none, none, none, unable_to_compute, limits_not_met},
      {none, rise, none, none, none},
      {none, none, none, not_converged, none},
  };
  for (std::size_t point = 0; point < std::size(expected); ++point) {
    SCOPED_TRACE("point " + std::to_string(point));
    std::vector<BindingBand> bands;
    for (BindingLane lane : lanes) bands.push_back(binding_band(points, point, 0, lane));
    EXPECT_EQ(bands, expected[point]);
  }
  EXPECT_EQ(binding_lane_name(BindingLane::backpressure, points.limits), "bp-recommended");
  EXPECT_EQ(binding_band_name(backpressure, points.limits), "bound by bp-recommended");
  EXPECT_EQ(binding_band_name(unable_to_compute, points.limits), "next step: Unable to compute");
}

}  // namespace
}  // namespace corvale
