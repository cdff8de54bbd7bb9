// The seven operator inputs of the plant, as the what-if table names them.
//
// Each input is known by its plant-state field name and carries the limits
// its keys enforce on the screen (a value outside them cannot be reached
// from the console, so the table refuses it), the mask the main screen shows
// it with, and its unit for the marginal column. Circulating flow has no key
// limit; the table asks only that it be positive, since a flow of zero or
// below describes no condenser. Hotwell deviation and vacuum loss have no
// upper limit.
#pragma once

#include <span>
#include <string_view>

#include "model/plant_state.h"

namespace corvale {

struct OperatorInput {
  std::string_view name;          // PlantState field name, as typed on the command line
  Single PlantState::*field;      // the input in the plant state
  float lowest;                   // smallest value allowed, same unit as the input
  bool is_lowest_excluded;        // true: the value must be above `lowest`
  float highest;                  // largest value allowed (FLT_MAX: no limit)
  std::string_view limits_text;   // the limits in words, for messages
  std::string_view mask;          // the mask the value is shown with
  std::string_view unit;          // unit of the input, for "$/day per <unit>"; "unit" for fractions
};

// The seven inputs in the order of the screen: power, flow, intake,
// cleanliness, recirculation, hotwell deviation, vacuum loss.
std::span<const OperatorInput> operator_inputs();

// The input named `name`, or nullptr.
const OperatorInput* find_operator_input(std::string_view name);

// Whether a stored value lies within the input's limits.
bool is_within_limits(const OperatorInput& input, float value);

}  // namespace corvale
