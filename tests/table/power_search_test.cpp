// The highest power within the limits: the search against the definition,
// every candidate judged (scan_max_power), on points where the figures are
// smooth in power and on points where they are not: where the passes jump
// between solutions, stop converging, fail, or the heat-rate correction
// turns over, so that a power within the limits lies above powers that
// break them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/figures.h"
#include "table/study/power_search.h"
#include "table/common/result_places.h"
#include "table/study/table_point.h"

namespace corvale {
namespace {

constexpr const OperatorInput& power = operator_input_named("power_level");
constexpr const OperatorInput& circ = operator_input_named("circ_gpm");
constexpr const OperatorInput& intake = operator_input_named("intake_temp_f");
constexpr const OperatorInput& cleanliness = operator_input_named("cleanliness");
constexpr const OperatorInput& recirc = operator_input_named("recirc_frac");
constexpr const OperatorInput& hotwell = operator_input_named("hotwell_dev_f");
constexpr const OperatorInput& vacuum = operator_input_named("vacuum_loss_inhg");

struct Point {
  float power_level, intake_temp_f, circ_gpm, cleanliness, recirc_frac, hotwell_dev_f, vacuum_loss_inhg;
};

std::vector<InputSetting> settings_of(const Point& p) {
  return {{&power, p.power_level},   {&intake, p.intake_temp_f}, {&circ, p.circ_gpm},
          {&cleanliness, p.cleanliness}, {&recirc, p.recirc_frac}, {&hotwell, p.hotwell_dev_f},
          {&vacuum, p.vacuum_loss_inhg}};
}

std::string text_of(const Point& p) {
  char text[200];
  std::snprintf(text, sizeof text, "power %.9g intake %.9g circ %.9g clean %.9g recirc %.9g hotwell %.9g vacuum %.9g",
                p.power_level, p.intake_temp_f, p.circ_gpm, p.cleanliness, p.recirc_frac, p.hotwell_dev_f,
                p.vacuum_loss_inhg);
  return text;
}

// Every choice of --limits, as --limits reads it: each backpressure limit
// or none, with or without rise and outlet, and at least one name.
std::vector<PowerLimits> every_limit_choice() {
  std::vector<PowerLimits> choices;
  std::vector<std::string_view> bp_names = {""};
  for (const BackpressureLimit& bp : backpressure_limits) bp_names.push_back(bp.name);
  for (std::string_view bp : bp_names)
    for (bool rise : {false, true})
      for (bool outlet : {false, true}) {
        std::string list(bp);
        if (rise) (list += list.empty() ? "" : ",") += rise_limit_name;
        if (outlet) (list += list.empty() ? "" : ",") += outlet_limit_name;
        if (list.empty()) continue;
        PowerLimits limits;
        const std::optional<std::string> fault = read_power_limits(list, limits);
        EXPECT_FALSE(fault) << list << ": " << *fault;
        if (!fault) choices.push_back(limits);
      }
  EXPECT_EQ(choices.size(), 15u);
  return choices;
}

PlantState design_start() { return table_start_state(TableRequest{}); }

void expect_same(const PowerSearch& searched, const PowerSearch& scanned) {
  EXPECT_EQ(searched.max_power_level, scanned.max_power_level);
  EXPECT_EQ(searched.binding, scanned.binding);
  EXPECT_EQ(searched.is_limits_not_met, scanned.is_limits_not_met);
  EXPECT_EQ(searched.own_gross_mwe, scanned.own_gross_mwe);
  EXPECT_EQ(searched.own_power_level, scanned.own_power_level);
}

// Points found where the passes misbehave in power: a pocket above powers
// that break a backpressure limit, jumps between solutions with failures
// and non-convergence among them, a flow so low that most powers fail;
// points beside the design; own powers off the thousandths, at the lowest
// step and above rated.
const Point hard_points[] = {
    {1.0f, 87.6721f, 255262, 0.647048f, 0.315421f, 1.70956f, 0},
    {1.0f, 41.6031f, 112300, 0.482761f, 0.00001f, 0, 0},
    {1.0f, 86.0451f, 214391, 0.537632f, 0.00001f, 3.21921f, 1.32296f},
    {1.0f, 96.2671f, 365906, 0.509971f, 0.493652f, 0.202099f, 0},
    {1.0f, 59.9556f, 205525, 0.415556f, 0.274831f, 2.17661f, 0},
    {1.0f, 77.4948f, 190374, 0.699137f, 0.293398f, 0, 1.57067f},
    {1.0f, 39.8391f, 104948, 0.593018f, 0.0705047f, 0, 0},
    {1.05f, 62.6765f, 200498, 0.437327f, 0.165206f, 1.12994f, 1.88611f},
    {1.0f, 50, 120000, 0.4f, 0.6f, 0, 0},
    {1.0f, 58, 311000, 0.95f, 0.00001f, 1.5f, 0},
    {1.0f, 78, 311000, 0.95f, 0.00001f, 1.5f, 0},
    {1.0f, 100, 311000, 0.95f, 0.00001f, 1.5f, 0},
    {0.2505f, 95, 311000, 0.95f, 0.00001f, 1.5f, 0},
    {0.25f, 95, 311000, 0.95f, 0.00001f, 1.5f, 0},
    {0.7777f, 84, 250000, 0.8f, 0.1f, 0.5f, 0.2f},
    {1.05f, 70, 200000, 0.9f, 0.00001f, 1.5f, 0},
};

// One study's search at a point, with a memory of its own.
PowerSearch search_of(const PlantState& start, const PowerLimits& limits, std::span<const InputSetting> inputs) {
  SearchMemory memory;
  return PowerSearcher(start, limits, memory).find(inputs);
}

TEST(PowerSearch, EqualsTheScanOnHardPoints) {
  const PlantState start = design_start();
  for (const PowerLimits& limits : every_limit_choice()) {
    SearchMemory memory;
    PowerSearcher searcher(start, limits, memory);
    for (const Point& p : hard_points) {
      SCOPED_TRACE(text_of(p) + " limits " + power_limits_text(limits));
      const std::vector<InputSetting> inputs = settings_of(p);
      expect_same(searcher.find(inputs), scan_max_power(start, inputs, limits));
    }
  }
}

// One searcher's memory shared by the threads that solve a study: each
// point searched once, however many threads ask for it at once, and every
// thread given the scan's answer.
TEST(PowerSearch, ThreadsShareOneMemoryAndSearchEachPointOnce) {
  const PlantState start = design_start();
  const PowerLimits limits = every_limit_choice().back();
  std::vector<PowerSearch> scanned;
  for (const Point& p : hard_points) scanned.push_back(scan_max_power(start, settings_of(p), limits));
  SearchMemory memory;
  const PowerSearcher searcher(start, limits, memory);
  constexpr std::size_t threads = 8;
  std::vector<std::vector<PowerSearch>> found(threads);
  {
    std::vector<std::jthread> askers;
    for (std::size_t t = 0; t < threads; ++t)
      askers.emplace_back([&, t] {
        for (int round = 0; round < 3; ++round)
          for (const Point& p : hard_points) found[t].push_back(searcher.find(settings_of(p)));
      });
  }
  for (std::size_t t = 0; t < threads; ++t)
    for (std::size_t i = 0; i < found[t].size(); ++i) {
      SCOPED_TRACE("thread " + std::to_string(t) + ", point " + text_of(hard_points[i % std::size(hard_points)]));
      expect_same(found[t][i], scanned[i % std::size(hard_points)]);
    }
  EXPECT_EQ(searcher.memory().searches(), std::size(hard_points));
}

TEST(PowerSearch, EqualsTheScanOnRandomPoints) {
  const PlantState start = design_start();
  const std::vector<PowerLimits> choices = every_limit_choice();
  std::mt19937 random(20261224);
  auto uniform = [&random](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
  for (int i = 0; i < 60; ++i) {
    const Point p{uniform(0.25f, 1.05f),  uniform(29, 100),
                  uniform(100000, 450000), uniform(0.4f, 1),
                  uniform(0, 1) < 0.5f ? 0.00001f : uniform(0.00001f, 0.6f),
                  uniform(0, 1) < 0.5f ? 0 : uniform(0, 5),
                  uniform(0, 1) < 0.5f ? 0 : uniform(0, 2)};
    const std::vector<InputSetting> inputs = settings_of(p);
    for (const PowerLimits& limits : choices) {
      SCOPED_TRACE(text_of(p) + " limits " + power_limits_text(limits));
      expect_same(search_of(start, limits, inputs), scan_max_power(start, inputs, limits));
    }
  }
}

// The search's reason to exist: the figures are not monotone in power. At
// this point a power within bp-trip stands above powers that break it, so
// a search that assumed one crossing would stop short.
TEST(PowerSearch, FindsAPowerAboveAPocketThatBreaksTheLimits) {
  const PlantState start = design_start();
  const PowerLimits limits{&backpressure_limits[2], false, false};
  const std::vector<InputSetting> inputs = settings_of(hard_points[0]);
  const PowerSearch found = search_of(start, limits, inputs);
  ASSERT_FALSE(found.is_limits_not_met);
  int broken_below = 0;
  for (int k = 250; power_candidate(k) < found.max_power_level; ++k) {
    PlantState s = start;
    apply_inputs(s, inputs);
    s.power_level = power_candidate(k);
    if (limit_breaks(s, limits) != 0) ++broken_below;
  }
  EXPECT_GT(broken_below, 0) << "at " << found.max_power_level;
}

TEST(PowerSearch, RemembersNoAnswerAcrossStudies) {
  // Two studies with the same inputs and different limits, one thread.
  const PlantState start = design_start();
  const std::vector<InputSetting> inputs = settings_of(hard_points[10]);
  const PowerSearch outlet = search_of(start, {&backpressure_limits[1], true, true}, inputs);
  const PowerSearch backpressure_only = search_of(start, {&backpressure_limits[1], false, false}, inputs);
  EXPECT_EQ(outlet.binding, breaks_outlet);
  EXPECT_EQ(backpressure_only.binding, 0u);
  EXPECT_EQ(backpressure_only.max_power_level, 1.0f);
}

// Any non-empty set of limits; one without a backpressure limit keeps below
// the trip all the same, and blanks around a name are forgiven.
TEST(PowerLimitsList, ReadsAnyNonEmptySetOfLimits) {
  const struct {
    std::string_view list, limits;
  } cases[] = {
      {"outlet", "bp-trip,outlet"},
      {"rise", "bp-trip,rise"},
      {"outlet,rise", "bp-trip,rise,outlet"},
      {" bp-alarm , outlet", "bp-alarm,outlet"},
      {"outlet,bp-recommended", "bp-recommended,outlet"},
      {"\tbp-trip ", "bp-trip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list));
    PowerLimits limits{&backpressure_limits[0], false, false};
    const std::optional<std::string> fault = read_power_limits(c.list, limits);
    EXPECT_FALSE(fault) << *fault;
    EXPECT_EQ(power_limits_text(limits), c.limits);
  }
}

TEST(PowerCandidate, IsTheSingleNearestTheThousandths) {
  for (int k = 250; k <= 1050; ++k) {
    const std::string decimal = std::to_string(k / 1000) + "." + std::to_string(1000 + k % 1000).substr(1);
    EXPECT_EQ(power_candidate(k), std::strtof(decimal.c_str(), nullptr)) << decimal;
  }
}

}  // namespace
}  // namespace corvale
