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
      {"vacuum_loss_inhg", "0 or above"},
  };
  ASSERT_EQ(std::size(cases), operator_inputs().size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const OperatorInput* input = find_operator_input(c.input);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(limits_text(*input), c.text);
  }
}

}  // namespace
}  // namespace corvale
