// The figures of the plant: every value the main screen and the what-if
// table print, with what both need to print it, held once.
//
// A figure is a PlantState field with its names, the format mask it is
// printed with (a services/field_format mask, here plain text), its unit and
// its place on the main screen. Places are 1-based rows 1 to 25 and columns
// 1 to 80; the label stands at the place and the value directly behind it,
// at column col + label.size(). A figure at row 0 is not on the main screen.
// The model computes with none of this: the tables are for the programs
// that print the plant, and they are constexpr so that the main screen's
// layout is built from them at compile time.
#pragma once

#include <cfloat>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "model/plant_state.h"

namespace corvale {

struct Figure {
  Single PlantState::*field;  // the value
  std::string_view name;      // CSV header and command-line name
  std::string_view heading;   // what-if table column heading; a swept input is headed by its name
  std::string_view label;     // main screen label with its blanks up to the value; empty off the screen
  std::string_view mask;      // format of the value, on the screen and in the table's text
  std::string_view unit;      // unit of the value
  int row;                    // main screen row of the label; 0: not on the main screen
  int col;                    // main screen column of the label
  bool is_model_value;        // read before the trip display, so a trip does not hide it

  constexpr bool is_on_screen() const { return row != 0; }
  constexpr int value_col() const { return col + static_cast<int>(label.size()); }
};

// An input a study may set: its figure, and whether its limits exclude
// their lowest value. The limits themselves are the plant's
// (PlantLimits::inputs, in the order of operator_input_table): the values
// its keys hold it within, so that a value outside them cannot be reached
// from the console. Circulating flow has no key limit (its keys multiply),
// only that a flow of zero or below describes no condenser; hotwell
// deviation and vacuum loss have no upper limit. The recirculation
// fraction's floor is its design value, 0.00001, yet a step down from just
// above it stores what the subtraction gives, so every value above 0 can be
// reached.
//
// An input without keys (the price of output) is set by a study alone: the
// console holds it at its design value and never shows it, its limits are
// only those of a value that means something (above 0, and up to a million
// dollars per MWh, so that every value and total it prices stays finite),
// and it values the plant's output without changing it, so a baseline,
// which is an output, takes none.
struct OperatorInput : Figure {
  bool is_lowest_excluded;       // true: the value must be above its lowest
  bool has_keys;                 // false: no key of the console sets it
  std::string_view description;  // what the input is, in a few words, with its unit
};

// The results, in the order of the what-if table's columns: the main
// screen's right half as it shows it (gross output and heat rate 0 in a
// trip), the three alarm levels (lines of text on the screen, numbers in
// the table), then the model's own gross output and heat rate, which a trip
// hides on the screen. heat_rej holds the gross heat rate once a pass ends.
inline constexpr Figure result_figures[] = {
    // field                         name                 heading       label                          mask         unit      row col
    {&PlantState::gross_mwe,         "gross_mwe",         "Gross MWE",  "Gross MWE            ",       "#####,.##", "MW",      6, 45, false},
    {&PlantState::heat_rej,          "gross_heat_rate",   "Gross HR",   "Gross HR (btu/kwhr)  ",       "#####,.##", "Btu/kWh", 7, 45, false},
    {&PlantState::steam_flow,        "steam_flow",        "Steam flow", "Steam flow (lbm/hr)  ",       "########,", "lbm/hr",  8, 45, false},
    {&PlantState::backpressure,      "backpressure",      "Backpr",     "Backpressure (in.Hg)     ",   "##.##",     "in.Hg",  11, 45, false},
    {&PlantState::cond_dt_f,         "cond_dt_f",         "Cond dT",    "Delta temp F             ",   "##.##",     "F",      12, 45, false},
    {&PlantState::cond_out_f,        "cond_out_f",        "Temp out",   "Temp out F              ",    "###.##",    "F",      13, 45, false},
    {&PlantState::ocean_dt_f,        "ocean_dt_f",        "Ocean dT",   "Delta temp F            ",    "###.##",    "F",      17, 45, false},
    {&PlantState::discharge_gpm,     "discharge_gpm",     "Discharge",  "Discharge (gpm)       ",      "#######,",  "gpm",    18, 45, false},
    {&PlantState::value_per_day,     "value_per_day",     "Value/day",  "Value of power per day     ", "$######,",  "$/day",  20, 40, false},
    {&PlantState::gain_loss_per_day, "gain_loss_per_day", "Gain/loss",  "Gain or loss per day      ",  "$#######,", "$/day",  21, 40, false},
    {&PlantState::bp_alarm,          "bp_alarm",          "BP",         {},                            "#",         "level",   0,  0, false},
    {&PlantState::dt_alarm,          "dt_alarm",          "DT",         {},                            "#",         "flag",    0,  0, false},
    {&PlantState::temp_alarm,        "temp_alarm",        "TMP",        {},                            "#",         "flag",    0,  0, false},
    {&PlantState::gross_mwe,         "model_gross_mwe",   "Model MWE",  {},                            "#####,.##", "MW",      0,  0, true},
    {&PlantState::heat_rej,          "model_heat_rate",   "Model HR",   {},                            "#####,.##", "Btu/kWh", 0,  0, true},
};
inline constexpr std::size_t result_figure_count = std::size(result_figures);

// The seven operator inputs in the order of the screen: power, flow,
// intake, cleanliness, recirculation, hotwell deviation (on the right half,
// among the condenser's results), vacuum loss (not on the screen; printed
// like the backpressure it adds to); then the price of output, which no
// key sets (printed as a dollar figure with its cents). A fraction's unit
// is "unit".
inline constexpr OperatorInput operator_input_table[] = {
    // field                         name                    label                         mask         unit     row col          excl.  keys   description
    {{&PlantState::power_level,      "power_level",      {}, "Reactor power level (.%) ",  "#.###",     "unit",    5,  5, false}, false, true, "reactor power, fraction of rated"},
    {{&PlantState::circ_gpm,         "circ_gpm",         {}, "Circ Pumps flow (gpm)  ",    "###,###",   "gpm",     8,  5, false}, true, true, "circulating-water flow, gpm"},
    {{&PlantState::intake_temp_f,    "intake_temp_f",    {}, "Ocean intake water (F)   ",  "###.#",     "F",      11,  5, false}, false, true, "ocean intake temperature, deg F"},
    {{&PlantState::cleanliness,      "cleanliness",      {}, "Cond. cleanliness (.%)    ", "#.##",      "unit",   14,  5, false}, false, true, "condenser cleanliness factor"},
    {{&PlantState::recirc_frac,      "recirc_frac",      {}, "Pump recirculation (.%)   ", "#.##",      "unit",   17,  5, false}, true, true, "recirculated discharge fraction"},
    {{&PlantState::hotwell_dev_f,    "hotwell_dev_f",    {}, "Hotwell dev F           ",   "##.#",      "F",      14, 45, false}, false, true, "hotwell above saturation, deg F"},
    {{&PlantState::vacuum_loss_inhg, "vacuum_loss_inhg", {}, {},                           "##.##",     "in.Hg",   0,  0, false}, false, true, "air-leak backpressure, in.Hg"},
    {{&PlantState::price_per_mwh,    "price_per_mwh",    {}, {},                           "$####,.##", "$/MWh",   0,  0, false}, true, false, "price of output, $/MWh"},
};

// The figure named `name`, among the results and then the inputs; a name
// that is neither stops the build.
consteval const Figure& figure_named(std::string_view name) {
  for (const Figure& f : result_figures)
    if (f.name == name) return f;
  for (const OperatorInput& input : operator_input_table)
    if (input.name == name) return input;
  throw "no figure of that name";
}

// The input named `name`; a name that is none stops the build.
consteval const OperatorInput& operator_input_named(std::string_view name) {
  for (const OperatorInput& input : operator_input_table)
    if (input.name == name) return input;
  throw "no input of that name";
}

// The position of the result named `name` in result_figures.
consteval std::size_t result_index(std::string_view name) {
  for (std::size_t i = 0; i < result_figure_count; ++i)
    if (result_figures[i].name == name) return i;
  throw "no result of that name";
}

// The inputs a study may set, in the order of operator_input_table.
std::span<const OperatorInput> operator_inputs();

// The input named `name`, or nullptr.
const OperatorInput* find_operator_input(std::string_view name);

// The position of `input` in operator_input_table.
std::size_t input_index(const OperatorInput& input);

// The input's limits in the plant's `limits`.
const InputLimits& limits_of(const PlantLimits& limits, const OperatorInput& input);

// Whether a stored value lies within the input's limits.
bool is_within_limits(const PlantLimits& limits, const OperatorInput& input, float value);

// The limits in words, for messages, from the same numbers
// is_within_limits compares with: "from 0.25 to 1.05", "above 0",
// "above 0, up to 1", "0 or above".
std::string limits_text(const PlantLimits& limits, const OperatorInput& input);

// `value` held within the input's limits as its keys hold it: the key
// floor below the lowest, the highest above it. Circulating flow, which its
// keys never take to 0, and an input without keys are returned as they are.
float held_within_key_limits(const PlantLimits& limits, const OperatorInput& input, float value);

}  // namespace corvale
