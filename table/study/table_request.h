// What a what-if table is asked for: the command line of corvale-table
// read into a plain record.
//
// Arguments are NAME=VALUE (set an input; the others keep their design
// values), NAME=FROM:TO:STEP (sweep an input; two sweeps make a grid,
// the first given the outer one), and the options. The options are listed
// once, in the parser's table of options (table_request.cpp), which also
// writes their lines of the usage text; table_option_names() gives them to
// whoever must know them all (a test holds the manual page to them).
// A VALUE is read as a decimal and stored as the nearest single, as a typed
// constant is; FROM, TO and STEP are read as doubles (point generation
// rounds each point to a single). Reading is pure: no output, no plant
// computation, but for the plant of --plant and --set, which is read (and
// its design point solved) first, so that every input is checked against
// the plant's limits. Point limits and counts are checked by point
// generation.
#pragma once

#include <charconv>
#include <cmath>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <optional>
#include <vector>

#include "model/figures.h"
#include "table/common/decimal_text.h"
#include "table/common/table_errors.h"
#include "table/study/power_limits.h"

namespace corvale {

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

// One input changed on every row: by a constant (--change), or to a value
// (--change-to).
struct InputChange {
  const OperatorInput* input;  // which input
  float delta;                 // added to the row's value, or with is_set the value, in the input's unit
  bool is_set = false;         // --change-to: the changed case sets the input to `delta`
};

// One input fitted to a figure's target (--solve INPUT:FIGURE[=VALUE]): the
// value of the input at which the figure meets the target, searched within
// [low, high].
struct InputFit {
  const OperatorInput* input = nullptr;  // the input searched
  std::size_t figure = 0;             // the figure, its place in result_figures
  std::optional<float> target;        // =VALUE; none: each series row's column named after the figure
  std::string text;                   // the argument as typed, for messages
  float low = 0, high = 0;            // the range searched: the input's limits, or --within
  double tolerance = 0;               // half a unit of the figure's last printed digit, or --tolerance
  std::optional<double> uncertainty;  // --uncertainty: the reading may be off by this much either way
};

// Most inputs fitted at once.
constexpr std::size_t max_input_fits = 2;

// Most figures a chart shows, each in a panel of its own.
constexpr std::size_t max_plot_figures = 3;

// Most threads --jobs may solve the points on.
constexpr int max_solve_jobs = 1024;

// A flag a solver declares in its own file (solver_chain.h gathers them):
// its name, and its lines of the usage text.
struct SolverFlag {
  std::string_view name;  // "--NAME"
  std::string_view help;  // its lines in the usage text, after --limits
};

// Every solver's flag, in the chain's order.
std::span<const SolverFlag> solver_flags();

struct TableRequest {
  std::vector<InputSetting> point_inputs;     // fixed inputs of every point
  std::vector<InputSetting> baseline_inputs;  // inputs of the baseline; empty: design
  std::vector<SweepRange> sweeps;             // 0 to 2, outer first
  std::string series_path;                    // --series FILE ("-": standard input); empty: none
  std::string label_column;                   // --label NAME: the series' first column is its label; empty: by name
  char delimiter = ',';                       // --delimiter: the series file's separator
  std::vector<InputChange> changes;           // --change: the changed case's deltas; empty: none
  std::string plot_path;                      // --plot FILE: the chart's file; empty: no chart
  std::vector<std::string> plot_figure_names; // --plot-figures: the chart's figures by name; empty: the default
  std::string plot_figures_arg;               // --plot-figures as typed, for messages
  std::vector<std::size_t> plot_figures;      // the chart's figures, places in the study's TableLayout::columns (resolve_plot_figures)
  bool wants_max_power = false;               // --max-power: each point at the highest power within the limits
  PowerLimits limits;                         // --limits: the limits of --max-power
  bool has_limits = false;                    // --limits was given
  std::vector<InputFit> fits;                 // --solve: inputs fitted to targets, at most max_input_fits
  int jobs = 0;                               // --jobs N: threads the points are solved on, 1 to max_solve_jobs; 0: one per processor
  bool is_csv = false;                        // comma-separated values instead of the screen's masks
  bool wants_totals_only = false;             // --totals: a series' totals without its rows
  std::string plant_path;                     // --plant FILE: the plant's data; empty: the built-in plant
  std::vector<std::string> plant_sets;        // --set KEY=VALUE: numbers of the plant changed for the run, in order
  PlantData plant;                            // the plant of the study: built-in, or --plant's, with --set's changes
  std::string changed_plant_path;             // --change-plant FILE: the changed case's plant, a whole plant; empty: none
  std::vector<std::string> changed_plant_sets; // --change-set KEY=VALUE: numbers of the changed case's plant changed, in order
  std::optional<PlantData> changed_plant;     // the changed case's plant: --change-plant's (or, without it, the study's)
                                              // with --change-set's changes; none without either option
  bool wants_help = false;                    // --help or -h: print the usage, nothing else
  bool wants_version = false;                 // --version, without --help: print the version, nothing else
  std::vector<std::string_view> flags;        // the solvers' flags given (solver_flags()), each once

  // Whether the solvers' flag `name` was given.
  bool has_flag(std::string_view name) const {
    for (std::string_view flag : flags)
      if (flag == name) return true;
    return false;
  }

  bool has_series() const { return !series_path.empty(); }
  bool has_changes() const { return !changes.empty(); }
  bool has_changed_plant() const { return changed_plant.has_value(); }
  // Whether each point has a changed case: changed inputs, a changed plant or both.
  bool has_changed_case() const { return has_changes() || has_changed_plant(); }
  bool has_fits() const { return !fits.empty(); }
  bool has_plot() const { return !plot_path.empty(); }
};

// Reads the arguments (without the program name). An option's value may
// follow it as the next argument or after an equals sign (--jobs=4; a
// --baseline=NAME=VALUE begins its list). Throws TableUsageError
// for an unknown option or input (naming the nearest known one when one
// is near), a value after an option that takes none, an argument of no
// known form, a value
// that is not a finite number of the single range, a VALUE outside the
// input's limits, a step of zero or of the wrong sign, an input given or
// swept twice, more than two sweeps, --baseline without NAME=VALUE or
// with an input that has no keys (the price, which changes no output),
// --series without a file name or with a sweep, --label or --delimiter
// without --series, a --label that names an input or the hours, a
// delimiter that is no single byte other than a quote, a line end, a
// blank, a digit or a sign, a point, a letter or a byte of a column name,
// --totals without --series, any option but --change given twice, a
// --change that is no NAME=DELTA with a finite DELTA or changes an input
// twice, --plot with no file, with "-" (standard output holds the table)
// or with an ending other than .svg, .png or .pdf, --limits without
// --max-power or naming an unknown limit, a limit twice or no single
// backpressure limit, or --plot-figures
// without --plot, or naming no
// name twice, or more than max_plot_figures (the names themselves are
// checked against the study's columns by resolve_plot_figures), or --jobs
// without a whole number from 1 to max_solve_jobs, or a --tolerance or
// --uncertainty not above 0 or beyond the largest single, or a
// --tolerance finer than finest_tolerance at a fit's VALUE.
// --help anywhere wins over everything else, then --version.
TableRequest parse_table_args(std::span<const std::string_view> args);

// The text --help prints.
std::string_view table_usage_text();

// The line --version prints: the program's name and the project's version.
std::string table_version_text();

// The finest tolerance a fit aimed at `target` can be given: the spacing
// of singles at the target's size (from it to the next single above), for
// a figure is a single, and within a finer one only the target's own
// single could meet it.
float finest_tolerance(float target);

// The name of every option the parser takes ("--csv", ...), --help, -h and
// --version among them.
std::vector<std::string_view> table_option_names();

}  // namespace corvale
