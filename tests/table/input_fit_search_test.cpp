// Two inputs fitted together, against a dense scan of the pair's ranges:
// a row of readings made from the model at known inputs has a solution,
// so the fits must find one; a claim of no solution must stand against a
// scan of the first input at which, at each value, the second is
// bisected to its target between every pair of neighbouring values of a
// scan of its own range; and the reason given must be true of that scan.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/figures.h"
#include "table/study/input_fit.h"
#include "table/study/table_point.h"

namespace corvale {
namespace {

const OperatorInput* in(std::string_view name) { return find_operator_input(name); }

std::size_t figure_place(std::string_view name) {
  for (std::size_t i = 0; i < result_figure_count; ++i)
    if (result_figures[i].name == name) return i;
  throw std::invalid_argument(std::string(name));
}

// The flow fitted to the condenser's rise and the cleanliness to the
// backpressure, as the example month fits them.
std::vector<InputFit> flow_and_cleanliness(float low_gpm, float high_gpm) {
  InputFit flow;
  flow.input = in("circ_gpm");
  flow.figure = figure_place("cond_dt_f");
  flow.low = low_gpm;
  flow.high = high_gpm;
  flow.tolerance = 0.005;
  InputFit clean;
  clean.input = in("cleanliness");
  clean.figure = figure_place("backpressure");
  clean.low = 0.4f;
  clean.high = 1;
  clean.tolerance = 0.005;
  return {flow, clean};
}

struct Figures {
  std::optional<float> first, second;  // none when the pass did not settle
};

Figures figures_at(const PlantState& start, std::vector<InputSetting> point, const std::vector<InputFit>& fits, float x,
                   float y) {
  point.push_back({fits[0].input, x});
  point.push_back({fits[1].input, y});
  const TableRow row = solve_point(start, point);
  if (row.status != PointStatus::settled) return {};
  return {row.figures[fits[0].figure], row.figures[fits[1].figure]};
}

float along(float low, float high, int i, int points) {
  return i + 1 == points ? high : static_cast<float>(low + (static_cast<double>(high) - low) * i / (points - 1));
}

// What the dense scan of the pair finds.
struct PairScan {
  bool is_met = false;           // a pair of values meets both targets
  bool has_unconverged = false;  // a pass did not settle
  bool has_second_above = false, has_second_below = false;  // the second figure, over the whole grid
  bool has_first_above = false, has_first_below = false;    // the first, where the second met its target
};

PairScan scan_pair(const PlantState& start, const std::vector<InputSetting>& point, const std::vector<InputFit>& fits,
                   const double targets[2], int points) {
  PairScan scan;
  // The second bisected to its target between two of its values at x,
  // the first's figure there; none when the bisection ends at a jump.
  auto second_met = [&](float x, float a, float b, bool is_a_above) -> std::optional<Figures> {
    while (true) {
      const float mid = static_cast<float>((static_cast<double>(a) + b) / 2);
      if (mid <= a || mid >= b) return std::nullopt;
      const Figures f = figures_at(start, point, fits, x, mid);
      if (!f.second) return std::nullopt;
      if (std::fabs(static_cast<double>(*f.second) - targets[1]) <= fits[1].tolerance) return f;
      ((*f.second > targets[1]) == is_a_above ? a : b) = mid;
    }
  };
  for (int i = 0; i < points && !scan.is_met; ++i) {
    const float x = along(fits[0].low, fits[0].high, i, points);
    std::optional<Figures> previous;
    float previous_y = 0;
    for (int j = 0; j < points && !scan.is_met; ++j) {
      const float y = along(fits[1].low, fits[1].high, j, points);
      const Figures f = figures_at(start, point, fits, x, y);
      if (!f.second) {
        scan.has_unconverged = true;
        continue;
      }
      std::optional<Figures> met;
      if (std::fabs(static_cast<double>(*f.second) - targets[1]) <= fits[1].tolerance)
        met = f;
      else if (previous && (*previous->second > targets[1]) != (*f.second > targets[1]))
        met = second_met(x, previous_y, y, *previous->second > targets[1]);
      scan.has_second_above |= *f.second > targets[1];
      scan.has_second_below |= *f.second < targets[1];
      if (met) {
        scan.is_met |= std::fabs(static_cast<double>(*met->first) - targets[0]) <= fits[0].tolerance;
        scan.has_first_above |= *met->first > targets[0];
        scan.has_first_below |= *met->first < targets[0];
      }
      previous = f;
      previous_y = y;
    }
  }
  return scan;
}

// The fits at a row's readings met, at values whose pass meets both.
void expect_met(const PlantState& start, const std::vector<InputSetting>& point, const std::vector<InputFit>& fits,
                const double targets[2]) {
  const FitResult fit = fit_inputs(start, point, fits, std::span<const double>(targets, 2));
  ASSERT_TRUE(fit.is_met()) << fit_status_text(fit);
  const Figures f = figures_at(start, point, fits, fit.values[0], fit.values[1]);
  ASSERT_TRUE(f.first && f.second);
  EXPECT_LE(std::fabs(static_cast<double>(*f.first) - targets[0]), fits[0].tolerance);
  EXPECT_LE(std::fabs(static_cast<double>(*f.second) - targets[1]), fits[1].tolerance);
}

struct HardRow {
  float power_level, intake_temp_f;
  double rise, backpressure;
  float low_gpm, high_gpm;
};

// Rows whose turns (each input searched with the other held) do not meet:
// a fouled condenser at flows near the bottom of the range, rows in a trip
// or beyond the fitted range, the example month's air in-leakage, and
// readings no pair of values gives.
TEST(InputFitSearch, TwoFitsAgreeWithADenseScanOfThePair) {
  const PlantState start = table_start_state(TableRequest{});
  const HardRow rows[] = {
      {1.023f, 64.2f, 36.093, 3.797, 250000, 350000},        {0.921539545f, 70.6680679f, 33.394, 3.614, 250000, 350000},
      {0.846511006f, 94.2078705f, 42.69, 14.172, 250000, 350000}, {0.974960268f, 96.2802429f, 24.644, 5.25, 250000, 350000},
      {0.880184829f, 97.3378677f, 28.895, 5.279, 250000, 350000}, {1, 60, 28.16, 4.95, 250000, 350000},
      {1, 59.8, 27.37, 5.27, 250000, 350000},                 {1, 61.2f, 24.34, 5.94, 250000, 350000},
      {1, 50, 25.7, 4.35, 150000, 500000},                    {1, 57.8f, 28.23, 1.86, 250000, 350000},
  };
  for (const HardRow& r : rows) {
    const std::vector<InputSetting> point = {{in("power_level"), r.power_level}, {in("intake_temp_f"), r.intake_temp_f}};
    const std::vector<InputFit> fits = flow_and_cleanliness(r.low_gpm, r.high_gpm);
    const double targets[2] = {r.rise, r.backpressure};
    SCOPED_TRACE(std::to_string(r.intake_temp_f) + " F: rise " + std::to_string(r.rise) + ", backpressure " +
                 std::to_string(r.backpressure));
    const FitResult fit = fit_inputs(start, point, fits, targets);
    if (fit.is_met()) {
      expect_met(start, point, fits, targets);
      continue;
    }
    const PairScan scan = scan_pair(start, point, fits, targets, 41);
    SCOPED_TRACE(fit_status_text(fit));
    EXPECT_FALSE(scan.is_met);
    const bool is_second = fit.failed_figure == &result_figures[fits[1].figure];
    switch (fit.outcome) {
      case TargetOutcome::above_range:
        EXPECT_FALSE(is_second ? scan.has_second_above : scan.has_first_above);
        if (!is_second) {
          EXPECT_TRUE(scan.has_first_below);
        }
        break;
      case TargetOutcome::below_range:
        EXPECT_FALSE(is_second ? scan.has_second_below : scan.has_first_below);
        if (!is_second) {
          EXPECT_TRUE(scan.has_first_above);
        }
        break;
      case TargetOutcome::not_converged: EXPECT_TRUE(scan.has_unconverged); break;
      default: break;
    }
  }
}

// Readings the model gives at random known inputs, the flow within the
// range searched, read as gauges print them to three places: each row has
// a solution (the inputs that made it), so the fits must find one.
TEST(InputFitSearch, ReadingsOfKnownPlantsFitBack) {
  const PlantState start = table_start_state(TableRequest{});
  const std::vector<InputFit> fits = flow_and_cleanliness(250000, 350000);
  std::mt19937 random(3587);
  auto uniform = [&random](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
  for (int i = 0; i < 400; ++i) {
    const std::vector<InputSetting> point = {{in("power_level"), uniform(0.25f, 1.05f)},
                                             {in("intake_temp_f"), uniform(29, 100)}};
    const float x = uniform(250000, 350000), y = uniform(0.4f, 1);
    const Figures f = figures_at(start, point, fits, x, y);
    if (!f.first) continue;
    const double targets[2] = {std::round(*f.first * 1000.0) / 1000, std::round(*f.second * 1000.0) / 1000};
    SCOPED_TRACE(std::to_string(point[0].value) + ", " + std::to_string(point[1].value) + " F at " +
                 std::to_string(x) + " gpm, cleanliness " + std::to_string(y));
    expect_met(start, point, fits, targets);
  }
}

}  // namespace
}  // namespace corvale
