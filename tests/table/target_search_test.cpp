// The search for an input's value at which a figure meets its target,
// against a dense scan of the range: where the scan finds a value within
// the tolerance the search finds one too, a value it finds is within the
// tolerance, and a target it calls above or below the range is above or
// below every figure the scan sees.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/figures.h"
#include "table/common/result_places.h"
#include "table/study/table_point.h"
#include "table/study/target_search.h"

namespace corvale {
namespace {

// A search for the value of one input, between low and high, that brings one figure to each target
// in turn.
struct Case {
  std::string_view input;
  float low, high;
  std::string_view figure;
  std::vector<InputSetting> fixed;  // the point's other inputs
  std::vector<double> targets;
  // Largest accepted distance between figure and target, in the figure's own unit. Floats near
  // 840000 are 0.0625 apart, so value_per_day is held to 0.5 where the other figures are held to
  // 0.005.
  double tolerance;
};

// Index of the named figure in result_figures, which is also its index in a row's figures. An
// unknown name throws, so a misspelt case stops the test instead of reading another figure.
std::size_t figure_place(std::string_view name) {
  for (std::size_t i = 0; i < result_figure_count; ++i)
    if (result_figures[i].name == name) return i;
  throw std::invalid_argument(std::string(name));
}

// Looks up the input and the figure once and returns a function that solves the whole point anew
// for each value. The function keeps a reference to start, which must outlive it, but its own copy
// of the fixed settings, so the Case need not.
FigureOf model_figure(const PlantState& start, const Case& c) {
  const OperatorInput* input = find_operator_input(c.input);
  const std::size_t place = figure_place(c.figure);
  return [&start, input, place, fixed = c.fixed](float value) -> std::optional<float> {
    std::vector<InputSetting> inputs = fixed;
    inputs.push_back({input, value});
    const TableRow row = solve_point(start, inputs);
    // A point that does not settle has no figure to compare; the empty result lets the scan and
    // the search tell it from a real number.
    if (row.status != PointStatus::settled) return std::nullopt;
    return row.figures[place];
  };
}

const OperatorInput* in(std::string_view name) { return find_operator_input(name); }

TEST(TargetSearch, AgreesWithADenseScan) {
  const PlantState start = table_start_state(TableRequest{});
  const std::vector<Case> cases = {
      {"cleanliness", 0.4f, 1, "backpressure", {}, {1.5, 1.9, 2.0, 2.2, 2.41, 2.6, 3.0, 3.5}, 0.005},
      {"cleanliness", 0.4f, 1, "backpressure", {{in("intake_temp_f"), 50}}, {1.2, 1.5, 1.8, 2.1}, 0.005},
      {"circ_gpm", 150000, 450000, "cond_dt_f", {}, {10, 15, 20, 28.5, 35, 45, 60}, 0.005},
      {"intake_temp_f", 29, 100, "backpressure", {{in("circ_gpm"), 200000}}, {1, 2, 3.81, 5, 8}, 0.005},
      {"intake_temp_f", 29, 100, "backpressure", {{in("circ_gpm"), 340000}}, {3.81}, 0.005},
      {"power_level", 0.25f, 1.05f, "gross_mwe", {}, {100, 300, 654.8, 700}, 0.005},
      {"recirc_frac", 0.00001f, 1, "cond_out_f", {}, {60, 80, 100, 120, 200}, 0.005},
      {"vacuum_loss_inhg", 0, 5, "gross_mwe", {}, {500, 600, 640, 650, 660}, 0.005},
      {"circ_gpm", 100000, 400000, "gross_mwe", {{in("intake_temp_f"), 90}}, {100, 300, 400, 500, 600}, 0.005},
      {"hotwell_dev_f", 0, 30, "value_per_day", {}, {500000, 800000, 840000, 900000}, 0.5},
  };
  constexpr int scan_points = 1001;
  for (const Case& c : cases) {
    const FigureOf figure_of = model_figure(start, c);
    std::vector<std::optional<float>> scan;
    for (int i = 0; i < scan_points; ++i)
      scan.push_back(figure_of(i + 1 == scan_points ? c.high
                                                    : static_cast<float>(c.low + (static_cast<double>(c.high) - c.low) * i / (scan_points - 1))));
    for (double target : c.targets) {
      SCOPED_TRACE(std::string(c.input) + " for " + std::string(c.figure) + " = " + std::to_string(target));
      bool is_met = false, has_above = false, has_below = false;
      for (const std::optional<float>& f : scan) {
        if (!f) continue;
        is_met |= std::fabs(static_cast<double>(*f) - target) <= c.tolerance;
        has_above |= *f > target;
        has_below |= *f < target;
      }
      const TargetSearch found = search_target(c.low, c.high, target, c.tolerance, figure_of);
      if (is_met) {
        EXPECT_EQ(found.outcome, TargetOutcome::met);
      }
      switch (found.outcome) {
        case TargetOutcome::met: {
          ASSERT_TRUE(found.figure);
          EXPECT_LE(std::fabs(static_cast<double>(*found.figure) - target), c.tolerance);
          EXPECT_EQ(figure_of(found.value), found.figure);
          EXPECT_GE(found.value, c.low);
          EXPECT_LE(found.value, c.high);
          break;
        }
        case TargetOutcome::above_range: EXPECT_FALSE(has_above); break;
        case TargetOutcome::below_range: EXPECT_FALSE(has_below); break;
        case TargetOutcome::not_converged: EXPECT_FALSE(is_met); break;
        case TargetOutcome::jumps_over: EXPECT_FALSE(is_met); break;
      }
      EXPECT_LT(found.passes, 120);
    }
  }
}

// Points in a trip or beyond the fitted range, where a figure is made of
// short smooth pieces with jumps between them (the iterations' counts of
// steps changing): a target the figure meets at a known value, which
// bisection of a bracket can miss by ending at a jump. The search must
// find a value that meets it.
TEST(TargetSearch, FindsACrossingAmongJumps) {
  const PlantState start = table_start_state(TableRequest{});
  const struct Row {
    Case c;
    float known;  // a value at which the figure meets the target
  } rows[] = {
      {{"intake_temp_f", 29, 100, "value_per_day",
        {{in("power_level"), 0.849f}, {in("circ_gpm"), 208901}, {in("cleanliness"), 0.763f}, {in("recirc_frac"), 0.2674f},
         {in("hotwell_dev_f"), 0.68f}, {in("vacuum_loss_inhg"), 0.17f}, {in("price_per_mwh"), 96.44f}},
        {1368699}, 0.5},
       74.0622253f},
      {{"intake_temp_f", 29, 100, "model_heat_rate",
        {{in("power_level"), 1.02560401f}, {in("circ_gpm"), 221723.625f}, {in("cleanliness"), 0.595559537f},
         {in("recirc_frac"), 0.0371849015f}, {in("hotwell_dev_f"), 1.65189552f}, {in("vacuum_loss_inhg"), 0.365620583f},
         {in("price_per_mwh"), 123.627869f}},
        {9467.78027}, 0.005},
       68.5759125f},
      {{"cleanliness", 0.4f, 1, "model_heat_rate",
        {{in("power_level"), 0.570238709f}, {in("circ_gpm"), 168112.328f}, {in("intake_temp_f"), 98.4418869f},
         {in("recirc_frac"), 0.333216727f}, {in("hotwell_dev_f"), 0.0504669584f}, {in("vacuum_loss_inhg"), 0.209784746f},
         {in("price_per_mwh"), 109.50013f}},
        {2065935.88}, 0.005},
       0.688751221f},
      {{"intake_temp_f", 29, 100, "model_heat_rate",
        {{in("power_level"), 0.9121629f}, {in("circ_gpm"), 342867.625f}, {in("cleanliness"), 0.765502453f},
         {in("recirc_frac"), 0.354198724f}, {in("hotwell_dev_f"), 1.92014384f}, {in("vacuum_loss_inhg"), 0.862935245f},
         {in("price_per_mwh"), 107.792458f}},
        {8704.70996}, 0.005},
       83.8924179f},
      {{"power_level", 0.25f, 1.05f, "model_heat_rate",
        {{in("circ_gpm"), 291959.719f}, {in("intake_temp_f"), 90.7328796f}, {in("cleanliness"), 0.452865869f},
         {in("recirc_frac"), 0.283129156f}, {in("hotwell_dev_f"), 1.93411982f}, {in("vacuum_loss_inhg"), 0.0360414572f},
         {in("price_per_mwh"), 97.6278381f}},
        {-3746694}, 0.005},
       0.998613f},
  };
  for (const Row& row : rows) {
    const Case& c = row.c;
    const double target = c.targets[0];
    SCOPED_TRACE(std::string(c.input) + " for " + std::string(c.figure) + " = " + std::to_string(target));
    const FigureOf figure_of = model_figure(start, c);
    ASSERT_TRUE(meets_target(figure_of(row.known), target, c.tolerance));
    const TargetSearch found = search_target(c.low, c.high, target, c.tolerance, figure_of);
    ASSERT_EQ(found.outcome, TargetOutcome::met);
    EXPECT_TRUE(meets_target(figure_of(found.value), target, c.tolerance));
  }
}

// Targets the model gives at random values of random inputs, at random
// points: each has a solution, so the search must find one.
TEST(TargetSearch, FindsEveryTargetTheModelGives) {
  const PlantState start = table_start_state(TableRequest{});
  struct Range {
    std::string_view input;
    float low, high;
  };
  const Range ranges[] = {{"cleanliness", 0.4f, 1},          {"circ_gpm", 150000, 450000},
                          {"intake_temp_f", 29, 100},        {"power_level", 0.25f, 1.05f},
                          {"recirc_frac", 0.00001f, 0.6f},   {"hotwell_dev_f", 0, 10},
                          {"vacuum_loss_inhg", 0, 3}};
  const std::string_view figures[] = {"backpressure", "cond_dt_f", "cond_out_f", "gross_mwe", "gross_heat_rate"};
  // The fixed seed repeats the same draws on each run with the same standard library. The braces
  // of the Case below evaluate their draws from left to right, so reordering them changes the
  // points tested.
  std::mt19937 random(1224);
  auto uniform = [&random](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
  for (int i = 0; i < 120; ++i) {
    const Range& r = ranges[random() % std::size(ranges)];
    Case c{r.input, r.low, r.high, figures[random() % std::size(figures)],
           {{in("power_level"), uniform(0.5f, 1)}, {in("intake_temp_f"), uniform(35, 85)},
            {in("circ_gpm"), uniform(220000, 380000)}, {in("cleanliness"), uniform(0.6f, 1)}},
           {}, 0.005};
    // The searched input is set last, over the fixed one of its name.
    const FigureOf figure_of = model_figure(start, c);
    const float at = uniform(r.low, r.high);
    const std::optional<float> target = figure_of(at);
    // The drawn point didn't settle, so it gives no target and the round is skipped.
    if (!target) continue;
    SCOPED_TRACE(std::string(c.input) + " for " + std::string(c.figure) + " at " + std::to_string(at));
    const TargetSearch found = search_target(c.low, c.high, *target, c.tolerance, figure_of);
    // Stops the test here, because the next line reads the figure. The value found is not compared
    // with the drawn one, since different values may give the same figure.
    ASSERT_EQ(found.outcome, TargetOutcome::met);
    EXPECT_LE(std::fabs(static_cast<double>(*found.figure) - *target), c.tolerance);
  }
}

// What a dense scan of the range finds: every value of `scan_points`
// evenly spaced, and each pair of neighbours with figures on either side
// of the target bisected on the singles.
struct Scan {
  bool is_met = false, has_above = false, has_below = false, has_unconverged = false;
};

Scan dense_scan(const FigureOf& figure_of, float low, float high, double target, double tolerance, int scan_points) {
  Scan scan;
  std::optional<float> previous_figure;
  float previous = low;
  for (int i = 0; i < scan_points && !scan.is_met; ++i) {
    const float value = i + 1 == scan_points
                            ? high
                            : static_cast<float>(low + (static_cast<double>(high) - low) * i / (scan_points - 1));
    const std::optional<float> f = figure_of(value);
    if (!f) {
      scan.has_unconverged = true;
      continue;
    }
    scan.is_met |= meets_target(f, target, tolerance);
    scan.has_above |= *f > target;
    scan.has_below |= *f < target;
    if (previous_figure && (*previous_figure > target) != (*f > target)) {
      float a = previous, b = value;
      const bool is_a_above = *previous_figure > target;
      while (!scan.is_met) {
        const float mid = static_cast<float>((static_cast<double>(a) + b) / 2);
        if (mid <= a || mid >= b) break;
        const std::optional<float> m = figure_of(mid);
        if (!m) break;
        scan.is_met |= meets_target(m, target, tolerance);
        ((*m > target) == is_a_above ? a : b) = mid;
      }
    }
    previous_figure = f;
    previous = value;
  }
  return scan;
}

// Random points over all the inputs' ranges (trips and the curves' ends
// among them), a random input searched for a random figure that the model
// gives at a known value, read to the figure's printed digits: every claim
// that the target lies beyond the range or that the figure jumps over it
// must stand against a dense scan, and a claim that passes do not
// converge where it might be met needs a pass of the search that did not.
TEST(TargetSearch, EveryClaimOfNoSolutionStandsAgainstADenseScan) {
  const PlantState start = table_start_state(TableRequest{});
  struct Range {
    std::string_view input;
    float low, high;
  };
  const Range ranges[] = {{"power_level", 0.25f, 1.05f}, {"circ_gpm", 150000, 450000},    {"intake_temp_f", 29, 100},
                          {"cleanliness", 0.4f, 1},      {"recirc_frac", 0.00001f, 1},    {"hotwell_dev_f", 0, 10},
                          {"vacuum_loss_inhg", 0, 3}};
  const struct {
    std::string_view name;
    double tolerance;
  } figures[] = {{"gross_mwe", 0.005},     {"gross_heat_rate", 0.005}, {"steam_flow", 0.5},   {"backpressure", 0.005},
                 {"cond_dt_f", 0.005},     {"cond_out_f", 0.005},      {"ocean_dt_f", 0.005}, {"discharge_gpm", 0.5},
                 {"value_per_day", 0.5},   {"gain_loss_per_day", 0.5}, {"model_gross_mwe", 0.005},
                 {"model_heat_rate", 0.005}};
  std::mt19937 random(20270102);
  auto uniform = [&random](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
  for (int i = 0; i < 800; ++i) {
    const Range& r = ranges[random() % std::size(ranges)];
    const auto& figure = figures[random() % std::size(figures)];
    Case c{r.input, r.low, r.high, figure.name,
           {{in("power_level"), uniform(0.25f, 1.05f)}, {in("circ_gpm"), uniform(150000, 450000)},
            {in("intake_temp_f"), uniform(29, 100)}, {in("cleanliness"), uniform(0.4f, 1)},
            {in("recirc_frac"), uniform(0.00001f, 0.5f)}, {in("hotwell_dev_f"), uniform(0, 3)},
            {in("vacuum_loss_inhg"), uniform(0, 1)}, {in("price_per_mwh"), uniform(20, 150)}},
           {}, figure.tolerance};
    const FigureOf figure_of = model_figure(start, c);
    const float at = uniform(r.low, r.high);
    const std::optional<float> exact = figure_of(at);
    if (!exact) continue;
    // As a gauge prints it.
    const double target = static_cast<float>(std::round(*exact / (2 * c.tolerance)) * (2 * c.tolerance));
    bool has_failed_pass = false;  // a pass the search made failed or did not converge
    const FigureOf watched = [&](float value) {
      const std::optional<float> f = figure_of(value);
      has_failed_pass |= !f;
      return f;
    };
    const TargetSearch found = search_target(c.low, c.high, target, c.tolerance, watched);
    if (found.outcome == TargetOutcome::met) {
      EXPECT_TRUE(meets_target(figure_of(found.value), target, c.tolerance));
      continue;
    }
    SCOPED_TRACE(std::string(c.input) + " for " + std::string(c.figure) + " at " + std::to_string(at));
    const Scan scan = dense_scan(figure_of, c.low, c.high, target, c.tolerance, 2001);
    switch (found.outcome) {
      case TargetOutcome::above_range: EXPECT_FALSE(scan.is_met || scan.has_above); break;
      case TargetOutcome::below_range: EXPECT_FALSE(scan.is_met || scan.has_below); break;
      case TargetOutcome::jumps_over: EXPECT_FALSE(scan.is_met || has_failed_pass); break;
      // Passes that failed or did not converge, where the figure may
      // cross the target unseen (a stretch that converges among them is
      // not searched through).
      default: EXPECT_TRUE(has_failed_pass); break;
    }
  }
}

}  // namespace
}  // namespace corvale
