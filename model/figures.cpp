// The figure tables' own consistency, checked once at compile time, and the
// inputs looked up by name.
#include "model/figures.h"

#include <cfloat>
#include <charconv>

namespace corvale {
namespace {

constexpr int screen_rows = 25;
constexpr int screen_cols = 80;

// Gathers the names of both tables into one array and compares each pair, so a name shared by a
// result and an input is caught too; figure_named searches the results first and would never reach
// such an input.
constexpr bool are_names_unique() {
  std::string_view names[result_figure_count + std::size(operator_input_table)];
  std::size_t n = 0;
  for (const Figure& f : result_figures) names[n++] = f.name;
  for (const OperatorInput& input : operator_input_table) names[n++] = input.name;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (names[i] == names[j]) return false;
  return true;
}
static_assert(are_names_unique(), "a name is the one key of a figure on the command line and in CSV");

// A figure on the screen has a label, and its value ends within its row; one
// off the screen has neither label nor place.
constexpr bool is_placed_well(const Figure& f) {
  if (!f.is_on_screen()) return f.label.empty() && f.col == 0;
  // The last column is the value's first column plus the mask's width less 1: steam_flow has a
  // 21-character label at column 45, so its 9-character mask starts at 66 and ends at 74.
  return !f.label.empty() && f.row >= 1 && f.row <= screen_rows && f.col >= 1 &&
         f.value_col() + static_cast<int>(f.mask.size()) - 1 <= screen_cols;
}
// A result needs a heading of its own, while an input must have none because its name heads the
// column.
static_assert([] {
  for (const Figure& f : result_figures)
    if (!is_placed_well(f) || f.heading.empty() || (f.is_model_value && f.is_on_screen())) return false;
  for (const OperatorInput& input : operator_input_table)
    if (!is_placed_well(input) || !input.heading.empty() || input.is_model_value) return false;
  return true;
}());

// The console shows only what its keys change.
static_assert([] {
  for (const OperatorInput& input : operator_input_table)
    if (!input.has_keys && input.is_on_screen()) return false;
  return true;
}(), "an input without keys is not on the main screen");

// limits_of pairs inputs and limits by position alone; this compares the counts, not the order, so
// reorder both together.
static_assert(std::size(operator_input_table) == std::tuple_size_v<decltype(PlantLimits::inputs)>,
              "the plant holds the limits of every input");

}  // namespace

std::span<const OperatorInput> operator_inputs() { return operator_input_table; }

const OperatorInput* find_operator_input(std::string_view name) {
  for (const OperatorInput& input : operator_input_table)
    if (input.name == name) return &input;
  return nullptr;
}

// The subtraction holds only for an element of operator_input_table itself; a reference to a copy
// would give a meaningless index.
std::size_t input_index(const OperatorInput& input) {
  return static_cast<std::size_t>(&input - operator_input_table);
}

const InputLimits& limits_of(const PlantLimits& limits, const OperatorInput& input) {
  return limits.inputs[input_index(input)];
}

bool is_within_limits(const PlantLimits& limits, const OperatorInput& input, float value) {
  const InputLimits& l = limits_of(limits, input);
  // A NaN fails either comparison, so it is never within limits.
  bool is_above_lowest = input.is_lowest_excluded ? value > l.lowest : value >= l.lowest;
  return is_above_lowest && value <= l.highest;
}

namespace {

// The shortest decimal without an exponent that reads back as the limit's
// single: 1000000, not 1e+06.
std::string limit_number(float value) {
  // Even the smallest singles, written out without an exponent, take fewer than 64 characters.
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, end);
}

}  // namespace

std::string limits_text(const PlantLimits& limits, const OperatorInput& input) {
  const InputLimits& l = limits_of(limits, input);
  const bool has_highest = l.highest != FLT_MAX;
  const std::string lowest = limit_number(l.lowest);
  // The price of output gives "above 0, up to 1000000".
  if (input.is_lowest_excluded)
    return "above " + lowest + (has_highest ? ", up to " + limit_number(l.highest) : std::string());
  if (!has_highest) return lowest + " or above";
  return "from " + lowest + " to " + limit_number(l.highest);
}

float held_within_key_limits(const PlantLimits& limits, const OperatorInput& input, float value) {
  // Both exempt inputs have a key_floor of 0 in the default limits, which their own excluded
  // lowest would refuse.
  if (!input.has_keys || input.field == &PlantState::circ_gpm) return value;
  const InputLimits& l = limits_of(limits, input);
  // For recirculation, -0.005 becomes 0.00001, while 0.000005 is above 0 and stays as it is.
  bool is_below = input.is_lowest_excluded ? value <= l.lowest : value < l.lowest;
  if (is_below) return l.key_floor;
  if (value > l.highest) return l.highest;
  return value;
}

}  // namespace corvale
