// What a what-if table is asked for: the command line of corvale-table
// read into a plain record.
//
// Arguments are NAME=VALUE (set an operator input; the others keep their
// design values), NAME=FROM:TO:STEP (sweep an input; two sweeps make a grid,
// the first given the outer one), the options --csv and --help, and
// --baseline, after which the NAME=VALUE arguments up to the next option
// set the inputs whose output is the baseline of the gain-or-loss figure.
// A VALUE is read as a decimal and stored as the nearest single, as a typed
// constant is; FROM, TO and STEP are read as doubles (point generation
// rounds each point to a single). Reading is pure: no output, no plant
// computation. Point limits and counts are checked by point generation.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/figures.h"

namespace corvale {

// Bad arguments; the message is one line, without the program's name.
class TableUsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// One input set to one value.
struct InputSetting {
  const OperatorInput* input;  // which input
  float value;                 // its value, in the input's unit
};

// One input swept from `from` towards `to` by `step`.
struct SweepRange {
  const OperatorInput* input;  // which input
  std::string text;            // the argument as typed, for messages
  double from;                 // first point, input's unit
  double to;                   // last point at most, input's unit
  double step;                 // nonzero, with the sign of to - from
  int decimals_typed;          // fraction digits of FROM and STEP as typed, at most 6
};

struct TableRequest {
  std::vector<InputSetting> point_inputs;     // fixed inputs of every point
  std::vector<InputSetting> baseline_inputs;  // inputs of the baseline; empty: design
  std::vector<SweepRange> sweeps;             // 0 to 2, outer first
  bool is_csv = false;                        // comma-separated values instead of the screen's masks
  bool wants_help = false;                    // --help or -h: print the usage, nothing else
};

// Reads the arguments (without the program name). Throws TableUsageError
// for an unknown option or input, an argument of no known form, a value
// that is not a finite number of the single range, a VALUE outside the
// input's limits, a step of zero or of the wrong sign, an input given or
// swept twice, more than two sweeps, or --baseline without NAME=VALUE.
// --help anywhere wins over everything else.
TableRequest parse_table_args(std::span<const std::string_view> args);

// The text --help prints.
std::string_view table_usage_text();

}  // namespace corvale
