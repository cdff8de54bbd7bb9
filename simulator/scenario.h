// A training scenario: a series file (read by the study tool's series
// reader, with all its rules and messages) whose rows are held in order,
// each for its hours, from the scenario's start. A row's inputs are the
// scenario's: the inputs the file names are set by it alone, and every
// other input is the trainee's. Rows do not interpolate: a row's inputs
// hold from its start to the next row's. Times are simulated seconds from
// the start of the first row.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/figures.h"
#include "model/plant_state.h"

namespace corvale {

struct ScenarioRow {
  std::string label;          // the file's label, byte for byte; empty without a label column
  std::vector<float> values;  // one per Scenario::inputs
  double start_s;             // where the row begins, simulated seconds
  double length_s;            // its hours, in simulated seconds
};

struct Scenario {
  std::vector<const OperatorInput*> inputs;  // the inputs the file names, in the order of operator_inputs()
  std::vector<ScenarioRow> rows;             // at least one
  double length_s = 0;                       // of all rows, simulated seconds
};

// Reads the scenario at `path`. Throws the reader's SeriesError
// ("FILE:LINE:COLUMN: reason", or "FILE: reason" for a file that cannot be
// opened).
Scenario read_scenario(const std::string& path, const PlantLimits& limits);

// The row in force at simulated second `seconds`: the last that has begun
// (the last row past the end).
std::size_t row_at(const Scenario& scenario, double seconds);

// Whether the scenario sets the field.
bool sets_input(const Scenario& scenario, Single PlantState::*field);

// Sets the inputs of row `row` in `s`; the others keep their values.
void set_row_inputs(PlantState& s, const Scenario& scenario, std::size_t row);

// The input in a few words, as the keys' help names it: "intake
// temperature".
std::string_view input_words(const Single PlantState::*field);

}  // namespace corvale
