#include "model/figures.h"

#include <gtest/gtest.h>

#include <string>

namespace corvale {
namespace {

// The words of every input's limits come from the numbers the limits are
// checked with, so they can never say other than the check does.
TEST(OperatorInputs, LimitsInWordsAreThoseTheCheckUses) {
  const struct {
    std::string_view input, text;
  } cases[] = {
      {"power_level", "from 0.25 to 1.05"}, {"circ_gpm", "above 0"},           {"intake_temp_f", "from 29 to 100"},
      {"cleanliness", "from 0.4 to 1"},     {"recirc_frac", "above 0, up to 1"}, {"hotwell_dev_f", "0 or above"},
      {"vacuum_loss_inhg", "0 or above"},  {"price_per_mwh", "above 0, up to 1000000"},
  };
  ASSERT_EQ(std::size(cases), operator_inputs().size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const OperatorInput* input = find_operator_input(c.input);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(limits_text(builtin_plant.limits, *input), c.text);
  }
}

// A change is held as a key press holds the value; flow, whose keys
// multiply, and the price, which has no keys, are left where the change
// takes them, for the caller to refuse.
TEST(OperatorInputs, ChangesAreHeldOnlyWhereKeysHoldThem) {
  const struct {
    std::string_view input;
    float value, held;
  } cases[] = {
      {"intake_temp_f", 101, 100},     {"intake_temp_f", 28.5f, 29}, {"intake_temp_f", 60, 60},
      {"recirc_frac", 0, 0.00001f},    {"recirc_frac", -0.5f, 0.00001f}, {"hotwell_dev_f", -0.1f, 0},
      {"circ_gpm", -1000, -1000},      {"circ_gpm", 0, 0},           {"price_per_mwh", 0, 0},
      {"price_per_mwh", -6, -6},       {"price_per_mwh", 0.5f, 0.5f}, {"price_per_mwh", 3e38f, 3e38f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.input << " " << c.value);
    const OperatorInput* input = find_operator_input(c.input);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(held_within_key_limits(builtin_plant.limits, *input, c.value), c.held);
  }
}

}  // namespace
}  // namespace corvale
