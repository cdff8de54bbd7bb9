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
#include "table/result_places.h"
#include "table/table_point.h"
#include "table/target_search.h"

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
  // 1001 points make 1000 equal steps: circ_gpm from 150000 to 450000 is sampled every 300, at
  // 150000, 150300 and so on. The last point takes high itself, so rounding can't move it off the
  // end of the range.
  constexpr int scan_points = 1001;
  for (const Case& c : cases) {
    const FigureOf figure_of = model_figure(start, c);
    // The figures don't depend on the target, so one scan serves all targets of the case.
    std::vector<std::optional<float>> scan;
    for (int i = 0; i < scan_points; ++i)
      scan.push_back(figure_of(i + 1 == scan_points ? c.high
                                                    : static_cast<float>(c.low + (static_cast<double>(c.high) - c.low) * i / (scan_points - 1))));
    for (double target : c.targets) {
      SCOPED_TRACE(std::string(c.input) + " for " + std::string(c.figure) + " = " + std::to_string(target));
      // What the scan proves about this target. Above and below are strict, so a figure equal to
      // the target counts as neither, and unsettled points count for nothing.
      bool is_met = false, has_above = false, has_below = false;
      for (const std::optional<float>& f : scan) {
        if (!f) continue;
        is_met |= std::fabs(static_cast<double>(*f) - target) <= c.tolerance;
        has_above |= *f > target;
        has_below |= *f < target;
      }
      const TargetSearch found = search_target(c.low, c.high, target, c.tolerance, figure_of);
      // Checked in this direction only: the search may meet a target that the scan steps over
      // between two of its points. Such a result is judged by its own figure below.
      if (is_met) {
        EXPECT_EQ(found.outcome, TargetOutcome::met);
      }
      switch (found.outcome) {
        case TargetOutcome::met: {
          ASSERT_TRUE(found.figure);
          EXPECT_LE(std::fabs(static_cast<double>(*found.figure) - target), c.tolerance);
          // Solves the point again at the returned value and wants exactly the same figure, so the
          // search can't pair a value with the figure of another pass.
          EXPECT_EQ(figure_of(found.value), found.figure);
          EXPECT_GE(found.value, c.low);
          EXPECT_LE(found.value, c.high);
          break;
        }
        // One scanned figure on the far side of the target disproves these outcomes. For a target
        // of 700 called above the range, a single figure over 700 fails the test.
        case TargetOutcome::above_range: EXPECT_FALSE(has_above); break;
        case TargetOutcome::below_range: EXPECT_FALSE(has_below); break;
        case TargetOutcome::not_converged: EXPECT_FALSE(is_met); break;
      }
      EXPECT_LT(found.passes, 120);
    }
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

}  // namespace
}  // namespace corvale
