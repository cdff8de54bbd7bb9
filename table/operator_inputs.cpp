#include "table/operator_inputs.h"

#include <array>
#include <cfloat>

namespace corvale {
namespace {

// Limits are the singles the keys compare with (0.25, 1.05, 0.4 and 0.00001
// as single-precision constants; 29, 100, 1 and 0 exact). The vacuum loss
// is not on the main screen; it is shown like the backpressure it adds to.
constexpr std::array<OperatorInput, 7> inputs = {{
    {"power_level", &PlantState::power_level, 0.25f, false, 1.05f, "from 0.25 to 1.05", "#.###", "unit"},
    {"circ_gpm", &PlantState::circ_gpm, 0.0f, true, FLT_MAX, "above 0", "###,###", "gpm"},
    {"intake_temp_f", &PlantState::intake_temp_f, 29.0f, false, 100.0f, "from 29 to 100", "###.#", "F"},
    {"cleanliness", &PlantState::cleanliness, 0.4f, false, 1.0f, "from 0.4 to 1", "#.##", "unit"},
    {"recirc_frac", &PlantState::recirc_frac, 0.00001f, false, 1.0f, "from 0.00001 to 1", "#.##", "unit"},
    {"hotwell_dev_f", &PlantState::hotwell_dev_f, 0.0f, false, FLT_MAX, "0 or above", "##.#", "F"},
    {"vacuum_loss_inhg", &PlantState::vacuum_loss_inhg, 0.0f, false, FLT_MAX, "0 or above", "##.##", "in.Hg"},
}};

}  // namespace

std::span<const OperatorInput> operator_inputs() { return inputs; }

const OperatorInput* find_operator_input(std::string_view name) {
  for (const OperatorInput& input : inputs)
    if (input.name == name) return &input;
  return nullptr;
}

bool is_within_limits(const OperatorInput& input, float value) {
  bool is_above_lowest = input.is_lowest_excluded ? value > input.lowest : value >= input.lowest;
  return is_above_lowest && value <= input.highest;
}

}  // namespace corvale
