/*
 * Turns the command line into one TableRequest, or throws TableUsageError with the message for the
 * user, and builds the usage and version texts. parse_table_args reads the plant options first,
 * because the settings are checked against the plant's limits. It then walks the arguments once,
 * each being an awaited value, an assignment or an option, and lets the add_ and set_ functions
 * fill the request. Amounts and ranges for fits are set aside until every fit is known, and what
 * options ask of each other is checked last. The option table and the solvers' flags serve the
 * parser, its messages and the usage text alike.
 */
#include "table/study/table_request.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <system_error>

#include "model/plant_host.h"
#include "model/plant_state.h"
#include "services/field_format.h"
#include "services/nearest_name.h"
#include "services/plant_file.h"
#include "services/project_version.h"
#include "table/common/decimal_text.h"
#include "table/common/result_places.h"
#include "table/common/standard_stream.h"
#include "table/series/series_builder.h"
#include "table/chart/chart_format.h"
#include "table/study/max_power_solver.h"

namespace corvale {
namespace {

// The words between @ signs are slots that usage_with_inputs fills. Each has to stay in the text,
// since a slot that is not found makes the replacement throw, and @FLAGS@ has to stand exactly
// twice, once for each form of the synopsis.
constexpr std::string_view usage = R"(Usage: corvale-table [--csv] [--jobs N] [NAME=VALUE | NAME=FROM:TO:STEP]...
                     [--change NAME=DELTA | --change-to NAME=VALUE]...
                     [--baseline NAME=VALUE...] [--max-power [--limits LIST]]
@FLAGS@
                     [--solve INPUT:FIGURE=VALUE [--within INPUT=LOW:HIGH]
                      [--tolerance FIGURE=T] [--uncertainty FIGURE=U]]...
                     [--plot FILE [--plot-figures NAME,NAME]]
                     [--plant FILE] [--set KEY=VALUE]...
                     [--change-plant FILE] [--change-set KEY=VALUE]...
       corvale-table --series FILE [--label NAME] [--delimiter SEP]
                     [--totals] [--csv] [--jobs N] [NAME=VALUE]...
                     [--change NAME=DELTA | --change-to NAME=VALUE]...
                     [--baseline NAME=VALUE...] [--max-power [--limits LIST]]
@FLAGS@
                     [--solve INPUT:FIGURE[=VALUE] [--within INPUT=LOW:HIGH]
                      [--tolerance FIGURE=T] [--uncertainty FIGURE=U]]...
                     [--plot FILE [--plot-figures NAME,NAME]]
                     [--plant FILE] [--set KEY=VALUE]...
                     [--change-plant FILE] [--change-set KEY=VALUE]...
       corvale-table --help | --version

Prints what-if tables of the CORVALE steam plant: each row is one settled
solution of the simulator's plant model, with the figures of its main screen.

  NAME=VALUE            set an input; the others keep their design values
  NAME=FROM:TO:STEP     sweep an input: FROM, FROM+STEP, ... up to TO;
                        two sweeps make a grid, the first given is the outer
@OPTIONS@
An option's value may also follow an equals sign: --jobs=4, --limits=rise.

Inputs, their limits and design values:
@INPUTS@

@FIGURES@
A row whose backpressure correction has turned over past the curve's fitted
range, or whose output is not positive, has the status `beyond fit`.

Exit status: 0 table printed; 2 bad arguments or a bad series file, nothing
printed; 1 the table or the chart could not be written.
)";

// Most fraction digits an input column is widened to.
constexpr int max_decimals_shown = 6;

// Ends every check that names the argument at fault, giving "ARG: WHY". As it never returns, a
// function with a result may end in a call to it without a return of its own.
[[noreturn]] void fail(std::string_view arg, std::string_view why) {
  throw TableUsageError(std::string(arg) + ": " + std::string(why));
}

// A whole text read as a finite number of type T (float: the nearest
// single); an optional leading '+' is allowed, blanks are not.
// The text in single quotes followed by `what` (built by appending, which
// also keeps GCC 12's -Wrestrict false positive on literal + string away).
std::string quoted(std::string_view text, std::string_view what) {
  std::string message = "'";
  message += text;
  message += "'";
  message += what;
  return message;
}

// `text` is the part to read and `arg` the whole argument it came from, which is only used to open
// the message. Thus NAME=1x is reported with the full argument first and '1x' in quotes. An empty
// text gets the same message as a malformed one.
template <class T>
T parse_number(std::string_view text, std::string_view arg) {
  T value{};
  switch (read_decimal(text, value)) {
    case DecimalFault::none: return value;
    case DecimalFault::beyond_range: fail(arg, quoted(text, " is beyond the range of a single"));
    case DecimalFault::empty:
    case DecimalFault::not_a_number: fail(arg, quoted(text, " is not a number"));
  }
  // Reached by none of the cases above, which return or throw; it gives the function a result on
  // the path after the switch.
  return value;
}

// Fraction digits a typed number shows: digits after the point, less the
// decimal exponent, at least 0.
int decimals_of(std::string_view text) {
  // Worked through: "1.25e1" has two digits after its point and exponent 1, so 2 - 1 = 1, as 12.5
  // shows. "5e-3" has no point and exponent -3, so 0 + 3 = 3, as 0.005 shows. "1e-9" would give 9
  // and is cut to 6.
  std::size_t point = text.find('.');
  std::size_t exponent_at = text.find_first_of("eE");
  int fraction_digits = 0;
  // Without an exponent `exponent_at` is npos, so the smaller of it and the text's size marks
  // where the fraction ends: "0.25" gives 4 - 1 - 1 = 2.
  if (point != std::string_view::npos)
    fraction_digits = static_cast<int>(std::min(exponent_at, text.size()) - point - 1);
  int exponent = 0;
  if (exponent_at != std::string_view::npos) {
    std::string_view e = text.substr(exponent_at + 1);
    // std::from_chars takes a minus but no plus, so without this step "1e+2" would leave the
    // exponent at 0.
    if (!e.empty() && e[0] == '+') e.remove_prefix(1);
    std::from_chars(e.data(), e.data() + e.size(), exponent);
  }
  return std::clamp(fraction_digits - exponent, 0, max_decimals_shown);
}

// The names of `names`, separated by ", ".
std::string listed(std::span<const std::string_view> names) {
  std::string text;
  for (std::string_view name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

// The views point into the table of operator inputs and keep its order; no name is copied.
std::vector<std::string_view> input_names() {
  std::vector<std::string_view> names;
  for (const OperatorInput& input : operator_inputs()) names.push_back(input.name);
  return names;
}

// Finds the input an argument names, or fails with the known names at hand for the message.
// Callers keep the address of what it returns, and inputs are compared by that address from here
// on.
const OperatorInput& input_named(std::string_view name, std::string_view arg) {
  if (const OperatorInput* input = find_operator_input(name)) return *input;
  const std::vector<std::string_view> known = input_names();
  fail(arg, "unknown input '" + std::string(name) + "'" + nearest_or(name, known, " (the inputs are " + listed(known) + ")"));
}

// Reads one value and holds it to the limits passed in, with the caller choosing whose: the
// study's plant for points and the baseline, the changed case's plant for --change-to. The plants
// must therefore be loaded before any setting is parsed.
InputSetting parse_setting(const PlantLimits& limits, const OperatorInput& input, std::string_view text,
                           std::string_view arg) {
  float value = parse_number<float>(text, arg);
  if (!is_within_limits(limits, input, value))
    fail(arg, std::string(input.name) + " must be " + limits_text(limits, input));
  return {&input, value};
}

// Reads FROM:TO:STEP, the text after NAME=. The three numbers are read as doubles, unlike a single
// setting, and the whole argument is kept with the sweep.
SweepRange parse_sweep(const OperatorInput& input, std::string_view text, std::string_view arg) {
  std::size_t first = text.find(':');
  std::size_t second = text.find(':', first + 1);
  // Exactly two colons pass: "0:10" lacks the second, and "0:10:2:1" has a third.
  if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos)
    fail(arg, "a sweep is NAME=FROM:TO:STEP");
  std::string_view from_text = text.substr(0, first);
  std::string_view step_text = text.substr(second + 1);
  // For "10:50:5" the colons are at 2 and 5, so TO is the 5 - 2 - 1 = 2 characters from place 3,
  // "50". The final 0 is the count of decimals, set below once the numbers are known to be good.
  SweepRange sweep{&input, std::string(arg), parse_number<double>(from_text, arg),
                   parse_number<double>(text.substr(first + 1, second - first - 1), arg),
                   parse_number<double>(step_text, arg), 0};
  if (sweep.step == 0) fail(arg, "the step must not be 0");
  // The product is negative when the step leads away from TO: 10:0:2 gives (0 - 10) * 2 = -20 and
  // is refused. With FROM equal to TO it is 0, so either sign of step passes.
  if ((sweep.to - sweep.from) * sweep.step < 0)
    fail(arg, sweep.to > sweep.from ? "the step must be positive to go up to TO" : "the step must be negative to go down to TO");
  // The swept values are FROM plus multiples of STEP, so those two texts decide the digits, and TO
  // does not. A sweep 0.5:2:0.25 needs the larger of 1 and 2 digits, which is 2.
  sweep.decimals_typed = std::max(decimals_of(from_text), decimals_of(step_text));
  return sweep;
}

// Inputs are compared by address and not by name, which holds as long as every setting points at
// the entry input_named returned and not at a copy.
bool is_named_in(const std::vector<InputSetting>& settings, const OperatorInput& input) {
  return std::any_of(settings.begin(), settings.end(), [&](const InputSetting& s) { return s.input == &input; });
}

bool is_swept_in(const std::vector<SweepRange>& sweeps, const OperatorInput& input) {
  return std::any_of(sweeps.begin(), sweeps.end(), [&](const SweepRange& s) { return s.input == &input; });
}

// Adds NAME=VALUE to the point inputs or NAME=FROM:TO:STEP to the sweeps; a colon in the text
// decides which. An input may stand in only one of the two lists, and only once.
void add_point_assignment(TableRequest& r, const OperatorInput& input, std::string_view text, std::string_view arg) {
  bool is_sweep = text.find(':') != std::string_view::npos;
  bool is_swept = is_swept_in(r.sweeps, input);
  // The more exact message comes first: two sweeps of one input are "swept twice", while a sweep
  // and a value, in either order, fall through to "given twice".
  if (is_swept && is_sweep) fail(arg, std::string(input.name) + " is swept twice");
  if (is_swept || is_named_in(r.point_inputs, input)) fail(arg, std::string(input.name) + " is given twice");
  if (!is_sweep) {
    r.point_inputs.push_back(parse_setting(r.plant.limits, input, text, arg));
    return;
  }
  // Tested after the repeats, so that naming a swept input again is reported as a repeat and not
  // as a third sweep. The order of the list matters too, as the first sweep is the outer one of a
  // grid.
  if (r.sweeps.size() == 2) fail(arg, "at most two inputs can be swept");
  r.sweeps.push_back(parse_sweep(input, text, arg));
}

// --change NAME=DELTA, or with `is_set` --change-to NAME=VALUE.
void add_change(TableRequest& r, std::string_view arg, bool is_set) {
  std::size_t equals = arg.find('=');
  if (equals == std::string_view::npos) fail(arg, is_set ? "--change-to takes NAME=VALUE" : "--change takes NAME=DELTA");
  const OperatorInput& input = input_named(arg.substr(0, equals), arg);
  // --change and --change-to share one list, so an input takes one change in all: a delta and a
  // new value for the same input are refused together.
  bool is_changed = std::any_of(r.changes.begin(), r.changes.end(), [&](const InputChange& c) { return c.input == &input; });
  if (is_changed) fail(arg, std::string(input.name) + " is changed twice");
  const std::string_view text = arg.substr(equals + 1);
  // A value the changed case sets is held to the changed case's own plant.
  const PlantLimits& limits = (r.changed_plant ? *r.changed_plant : r.plant).limits;
  // With `is_set` the delta field holds the new value itself, which change_text then prints after
  // "set to". Only that value is checked against limits here; a plain delta is a difference and
  // not a setting, so it is just read as a number.
  r.changes.push_back({&input, is_set ? parse_setting(limits, input, text, arg).value : parse_number<float>(text, arg), is_set});
}

// Whether a fit may aim at the result figure: any but the alarm levels.
bool is_fit_figure(const Figure& figure) { return figure.unit != "level" && figure.unit != "flag"; }

// The names of the results a fit may aim at (or, with `is_fit` false, of
// the alarm levels), in the order of result_figures.
std::vector<std::string_view> result_names(bool is_fit) {
  std::vector<std::string_view> names;
  for (const Figure& figure : result_figures)
    if (is_fit_figure(figure) == is_fit) names.push_back(figure.name);
  return names;
}

// The result figure named `name` that a fit may aim at.
std::size_t fit_figure_named(std::string_view name, std::string_view arg) {
  // Gives the figure's place in result_figures, which is how a fit refers to its figure. The alarm
  // levels are passed over even when the name matches, so they end in the same message as an
  // unknown name.
  for (std::size_t i = 0; i < result_figure_count; ++i)
    if (is_fit_figure(result_figures[i]) && result_figures[i].name == name) return i;
  const std::vector<std::string_view> known = result_names(true);
  fail(arg, quoted(name, " is no figure a fit can aim at" + nearest_or(name, known, " (the figures are " + listed(known) + ")")));
}

// Whether a fit of the input must be given its range with --within: an
// input whose limits leave the range open at an end, where no search can
// start.
bool needs_search_range(const PlantLimits& limits, const OperatorInput& input) {
  // A highest limit of FLT_MAX means that the input has no upper limit, and an excluded lowest one
  // that the search could not begin at that end.
  return input.is_lowest_excluded || limits_of(limits, input).highest == FLT_MAX;
}

// Half a unit of the last digit the figure's mask prints.
double default_tolerance(std::size_t figure) {
  // A mask with two fraction positions gives 0.5 * 10^-2 = 0.005, and one with none gives 0.5.
  return 0.5 * std::pow(10.0, -parse_mask(result_figures[figure].mask).frac_positions);
}

// Reads INPUT:FIGURE or INPUT:FIGURE=VALUE into a new fit that searches the input's whole range
// with the default tolerance. resolve_fit_options replaces these defaults later, so --within and
// --tolerance may stand before or after their --solve.
void add_fit(TableRequest& r, std::string_view arg) {
  const std::size_t colon = arg.find(':');
  if (colon == std::string_view::npos) fail(arg, "--solve takes INPUT:FIGURE or INPUT:FIGURE=VALUE");
  const OperatorInput& input = input_named(arg.substr(0, colon), arg);
  if (!input.has_keys) fail(arg, std::string(input.name) + " is no operator input: a fit searches an input the operator sets");
  std::string_view rest = arg.substr(colon + 1);
  // Looked for after the colon only. When there is none, the npos makes the substr below take all
  // of `rest` as the figure's name.
  const std::size_t equals = rest.find('=');
  InputFit fit;
  fit.input = &input;
  fit.figure = fit_figure_named(rest.substr(0, equals), arg);
  fit.text = std::string(arg);
  // A target left empty means that each series row brings its own, in the column named like the
  // figure. check_consistency refuses that when there is no series.
  if (equals != std::string_view::npos) fit.target = parse_number<float>(rest.substr(equals + 1), arg);
  // Each fit needs its own input and its own figure: two inputs aimed at one figure would have a
  // single condition to settle both.
  for (const InputFit& other : r.fits) {
    if (other.input == fit.input) fail(arg, std::string(input.name) + " is fitted twice");
    if (other.figure == fit.figure) fail(arg, std::string(result_figures[fit.figure].name) + " is the target of two fits");
  }
  if (r.fits.size() == max_input_fits) fail(arg, "at most " + std::to_string(max_input_fits) + " inputs can be fitted at once");
  // The limits are those of the study's plant, even when a changed plant is given. They may leave
  // the range open at an end, which resolve_fit_options catches if no --within closes it.
  fit.low = limits_of(r.plant.limits, input).lowest;
  fit.high = limits_of(r.plant.limits, input).highest;
  fit.tolerance = default_tolerance(fit.figure);
  r.fits.push_back(fit);
}

// The place among the fits of the one whose input (or, without
// `is_input`, figure) is named before '=' in `arg`.
std::size_t fit_named(const TableRequest& r, std::string_view arg, std::string_view option, bool is_input) {
  // Without an '=' the whole argument is taken as the name; the missing part is left for the
  // caller to report once the fit is found.
  const std::string_view name = arg.substr(0, arg.find('='));
  // Gathers the names passed on the way, so when the loop ends without a match it holds all of
  // them for the message. With no --solve at all the list is empty and every name fails, which is
  // how a --within, --tolerance or --uncertainty on its own is refused.
  std::vector<std::string_view> known;
  for (std::size_t k = 0; k < r.fits.size(); ++k) {
    known.push_back(is_input ? r.fits[k].input->name : result_figures[r.fits[k].figure].name);
    if (known.back() == name) return k;
  }
  fail(std::string(option) + " " + std::string(arg),
       quoted(name, (is_input ? " is not an input of --solve" : " is not a figure of --solve") + nearest_or(name, known, "")));
}

// The amount after the '=' of `arg`: above 0, and within the range of a
// single, as the figure and its target are.
double positive_amount(std::string_view arg, std::string_view option) {
  const std::string where = std::string(option) + " " + std::string(arg);
  const std::size_t equals = arg.find('=');
  if (equals == std::string_view::npos) fail(where, "takes FIGURE=AMOUNT");
  const std::string_view text = arg.substr(equals + 1);
  const double amount = parse_number<double>(text, where);
  if (!(amount > 0)) fail(where, "the amount must be above 0");
  // The amount is read as a double, so 1e39 gets through parse_number although the largest single
  // is about 3.4e38. It has to be stopped here, before check_tolerance narrows it to a single.
  if (amount > FLT_MAX) fail(where, quoted(text, " is beyond the range of a single"));
  return amount;
}

// A --tolerance for a fit aimed at a VALUE: no finer than singles resolve
// there. (A series' targets are known only row by row.)
void check_tolerance(const InputFit& fit, double tolerance, std::string_view arg) {
  // The fit must have a target, as the callers make sure. Near 1000, for example, neighbouring
  // singles lie 2^-14, about 0.000061, apart, so a tolerance of 0.00001 there is refused.
  const float finest = finest_tolerance(*fit.target);
  // Compared as singles, because the message below prints the finest tolerance in its shortest
  // form. Read as a double, that text may lie just under the true value; narrowed to a single it
  // is equal again, so the amount the message suggests is accepted.
  if (static_cast<float>(tolerance) >= finest) return;
  fail("--tolerance " + std::string(arg),
       "singles resolve no finer than " + shortest_single(finest) + " at the target " + shortest_single(*fit.target) +
           ": give at least that");
}

// --within, --tolerance and --uncertainty, once every --solve is known.
void resolve_fit_options(TableRequest& r, const std::vector<std::string_view>& withins,
                         const std::vector<std::string_view>& tolerances, const std::vector<std::string_view>& uncertainties) {
  // The fits that were given a range, by address. The addresses stay good because no fit is added
  // to the request in this function. The list serves twice: to refuse a second range, and to find
  // the fits below that got none.
  std::vector<const InputFit*> narrowed;
  for (std::string_view arg : withins) {
    InputFit& fit = r.fits[fit_named(r, arg, "--within", true)];
    const std::string where = "--within " + std::string(arg);
    if (std::find(narrowed.begin(), narrowed.end(), &fit) != narrowed.end())
      fail(where, std::string(fit.input->name) + " is narrowed twice");
    narrowed.push_back(&fit);
    const std::size_t equals = arg.find('=');
    const std::size_t colon = arg.find(':');
    // The colon has to come after the '='. For "X=1:5" these are at 1 and 3, so LOW is the one
    // character from place 2. A further colon would end up in the text of HIGH, which is then no
    // number.
    if (equals == std::string_view::npos || colon == std::string_view::npos || colon < equals)
      fail(where, "takes INPUT=LOW:HIGH");
    const float low = parse_number<float>(arg.substr(equals + 1, colon - equals - 1), where);
    const float high = parse_number<float>(arg.substr(colon + 1), where);
    if (!is_within_limits(r.plant.limits, *fit.input, low) || !is_within_limits(r.plant.limits, *fit.input, high))
      fail(where, std::string(fit.input->name) + " must be " + limits_text(r.plant.limits, *fit.input));
    // Equal ends are refused too, as they leave nothing to search. The test is on singles, so two
    // texts that differ only beyond a single's precision, such as 1 and 1.00000001, count as
    // equal.
    if (!(low < high)) fail(where, "LOW must be below HIGH");
    fit.low = low;
    fit.high = high;
  }
  // Runs after all the ranges are in place: a fit that was not narrowed still has its input's
  // limits, which must then be closed at both ends.
  for (const InputFit& fit : r.fits) {
    if (std::find(narrowed.begin(), narrowed.end(), &fit) != narrowed.end()) continue;
    if (needs_search_range(r.plant.limits, *fit.input))
      fail("--solve " + fit.text, std::string(fit.input->name) + " is " + limits_text(r.plant.limits, *fit.input) +
                                      ": give the range to search with --within " + std::string(fit.input->name) +
                                      "=LOW:HIGH");
  }
  // --tolerance and --uncertainty: an amount for a fitted figure, once each.
  auto set_amounts = [&r](const std::vector<std::string_view>& given, std::string_view option, auto set) {
    // A new list for each call, so a figure may have one tolerance and one uncertainty, but not
    // two of either.
    std::vector<std::size_t> seen;
    for (std::string_view arg : given) {
      const std::size_t k = fit_named(r, arg, option, false);
      if (std::find(seen.begin(), seen.end(), k) != seen.end()) fail(std::string(option) + " " + std::string(arg), "given twice");
      seen.push_back(k);
      set(r.fits[k], positive_amount(arg, option), arg);
    }
  };
  // The check comes before the amount is stored and is only possible for a fixed target. For a fit
  // to a series column any positive tolerance is taken here.
  set_amounts(tolerances, "--tolerance", [](InputFit& fit, double amount, std::string_view arg) {
    if (fit.target) check_tolerance(fit, amount, arg);
    fit.tolerance = amount;
  });
  set_amounts(uncertainties, "--uncertainty",
              [](InputFit& fit, double amount, std::string_view) { fit.uncertainty = amount; });
}

// The figures of --plot-figures: CSV names, separated by commas; which
// columns of the study they name is known once its columns are
// (resolve_plot_figures).
void set_plot_figures(TableRequest& r, std::string_view arg) {
  // The argument is kept whole beside the split names. Neither an unknown nor an empty name is
  // refused here: "a," gives "a" and an empty name, which are left to be matched against the
  // study's columns later.
  r.plot_figures_arg = std::string(arg);
  std::size_t start = 0;
  for (;;) {
    // The min turns "no further comma" into the end of the text, so the last name needs no step of
    // its own. For "a,b" the rounds take places 0 to 1 and 2 to 3, and the second one ends the
    // loop.
    std::size_t comma = std::min(arg.find(',', start), arg.size());
    std::string name(arg.substr(start, comma - start));
    if (std::find(r.plot_figure_names.begin(), r.plot_figure_names.end(), name) != r.plot_figure_names.end())
      fail(arg, name + " is given twice");
    r.plot_figure_names.push_back(name);
    if (comma == arg.size()) break;
    start = comma + 1;
  }
  // Counted after the split, so a repeated name is reported as such even in a list that is also
  // too long.
  if (r.plot_figure_names.size() > max_plot_figures)
    fail(arg, "a chart shows at most " + std::to_string(max_plot_figures) + " figures");
}

// Adds one input to the baseline, apart from the point inputs: the same input may have one value
// for the points and another for the baseline. Only inputs with keys are taken.
void add_baseline_assignment(TableRequest& r, const OperatorInput& input, std::string_view text, std::string_view arg) {
  if (!input.has_keys)
    fail(arg, "a baseline is an output, which " + std::string(input.name) + " does not change; set it for the points");
  if (text.find(':') != std::string_view::npos) fail(arg, "--baseline takes NAME=VALUE, not a sweep");
  if (is_named_in(r.baseline_inputs, input)) fail(arg, std::string(input.name) + " is given twice in the baseline");
  r.baseline_inputs.push_back(parse_setting(r.plant.limits, input, text, arg));
}

}  // namespace

namespace {

// The byte --delimiter SEP names: one byte, or `tab`. A byte that is part
// of a field or of CSV's own syntax cannot separate fields.
char delimiter_named(std::string_view text) {
  std::string_view arg = "--delimiter";
  if (text == "tab") return '\t';
  // The size is in bytes, so a character that UTF-8 encodes in several bytes is refused as well.
  if (text.size() != 1) fail(arg, quoted(text, " is no separator: give one byte, such as ';', or tab"));
  const char c = text[0];
  const bool is_letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  const bool is_digit = c >= '0' && c <= '9';
  // Letters, digits, signs and the point can be part of a name or a number, and the quote and line
  // ends are CSV's own marks. Splitting at any of them would cut a field apart.
  if (is_letter || is_digit || c == '"' || c == '\r' || c == '\n' || c == ' ' || c == '+' || c == '-' || c == '.')
    fail(arg, quoted(text, " cannot separate fields: it is part of a field or of a quoted one"));
  // Covers marks other than letters and digits that occur in the columns a series may have, such
  // as an underscore in a name. As it reads the table of inputs, a new input with another mark in
  // its name is covered without a change here.
  std::vector<std::string_view> names = input_names();
  names.push_back(series_hours_column);
  for (std::string_view name : names)
    if (name.find(c) != std::string_view::npos)
      fail(arg, quoted(text, " cannot separate fields: it is part of the column name " + std::string(name)));
  return c;
}

// The NAME of --label NAME: a column read as text, so never one the series
// reads as a number (an input or the hours, in any letter case), which a
// label would leave unread.
std::string label_named(std::string_view text) {
  // The empty name is refused first, because an empty label_column means elsewhere that no --label
  // was given.
  if (text.empty()) throw TableUsageError("--label must be followed by the label column's name");
  const std::string where = "--label " + std::string(text);
  for (std::string_view name : input_names())
    if (equal_in_any_case(text, name)) fail(where, std::string(name) + " names an input, which a label would leave unread");
  if (equal_in_any_case(text, series_hours_column))
    fail(where, std::string(series_hours_column) + " names the rows' durations, which a label would leave unread");
  return std::string(text);
}

void set_plot_path(TableRequest& r, std::string_view arg) {
  if (arg.empty()) throw TableUsageError("--plot must be followed by a file name");
  // Tested before the ending, so that "-" gets the message that explains it and not one about file
  // endings.
  if (arg == standard_stream_path)
    throw TableUsageError("--plot -: the chart cannot go to standard output, which holds the table");
  if (!has_plot_ending(arg))
    fail("--plot " + std::string(arg), "a chart is written as " + plot_endings_text() + ": end the file name with one of them");
  r.plot_path = std::string(arg);
}

// The N of --jobs N: digits alone, from 1 to max_solve_jobs (from_chars
// takes no blank and no plus, and a minus gives a number below 1).
int jobs_named(std::string_view text) {
  int jobs = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, jobs);
  // All four parts are needed: `ec` is set for an empty text and for a number too large for an
  // int, `stop` lies before `end` for a text such as "4x", and the last two hold the range.
  // Leading zeros pass, so "07" is 7.
  if (ec == std::errc{} && stop == end && jobs >= 1 && jobs <= max_solve_jobs) return jobs;
  std::string why = " is not a whole number from 1 to ";
  why += std::to_string(max_solve_jobs);
  fail("--jobs", quoted(text, why));
}

// An option that takes the next argument as its value.
enum class Awaits {
  nothing, series_path, change, change_to, plot_path, plot_figures, label, delimiter, limits, jobs,
  solve, within, tolerance, uncertainty, plant_path, plant_set, changed_plant_path, changed_plant_set,
};

// One entry serves the parser, the message for a missing value, the suggestions for a misspelt
// option and the usage text, so an option cannot be parsed without also being listed. A new one
// that takes a value also needs its own Awaits and a case in take_value. `help` ends with its own
// line end, since the entries are joined as they are.
struct TableOption {
  std::string_view name;
  Awaits value;           // what the next argument is; nothing for a flag
  bool is_repeatable;     // may be given more than once
  std::string_view needs; // what must follow when the arguments end too soon
  std::string_view help;  // its lines in the usage text
};

// In the order of the usage text; `help` is the option's lines there.
constexpr TableOption table_options[] = {
    {"--series", Awaits::series_path, false, "a file name (- for standard input)",
     "  --series FILE         one row per line of a CSV file (- : standard input)\n"
     "                        whose columns are inputs, an optional `hours` and\n"
     "                        an optional first label column (see --label);\n"
     "                        totals follow\n"},
    {"--label", Awaits::label, false, "the label column's name",
     "  --label NAME          the series' first column, named NAME, is its label\n"
     "                        (by default only a first column named label,\n"
     "                        time, date, datetime, timestamp, hour, day, row,\n"
     "                        name, id or case, in any letter case, is one)\n"},
    {"--delimiter", Awaits::delimiter, false, "a separator (one byte, or tab)",
     "  --delimiter SEP       the series file separates its fields by SEP (one\n"
     "                        byte such as ';', or tab) instead of commas\n"},
    {"--totals", Awaits::nothing, false, "", "  --totals              print only the totals of a series\n"},
    {"--change", Awaits::change, true, "NAME=DELTA",
     "  --change NAME=DELTA   solve every row again with DELTA added to the input\n"
     "                        (held within its key limits); repeatable\n"},
    {"--change-to", Awaits::change_to, true, "NAME=VALUE",
     "  --change-to NAME=VALUE\n"
     "                        solve every row again with the input set to VALUE;\n"
     "                        repeatable\n"},
    {"--solve", Awaits::solve, true, "INPUT:FIGURE or INPUT:FIGURE=VALUE",
     "  --solve INPUT:FIGURE[=VALUE]\n"
     "                        find the input's value at which the figure meets\n"
     "                        the series column named FIGURE, or VALUE; at most\n"
     "                        two, solved together\n"},
    {"--within", Awaits::within, true, "INPUT=LOW:HIGH",
     // Its description names the inputs that need it (usage_with_inputs).
     "  --within INPUT=LOW:HIGH\n@WITHIN@"},
    {"--tolerance", Awaits::tolerance, true, "FIGURE=T",
     "  --tolerance FIGURE=T  a fit meets its target within T (default half a\n"
     "                        unit of the figure's last printed digit)\n"},
    {"--uncertainty", Awaits::uncertainty, true, "FIGURE=U",
     "  --uncertainty FIGURE=U\n"
     "                        also give the fitted input's range when the\n"
     "                        reading may be off by U either way\n"},
    {"--baseline", Awaits::nothing, false, "",
     "  --baseline NAME=VALUE...\n"
     "                        measure gain or loss against the output at these\n"
     "                        inputs (the arguments up to the next option);\n"
     "                        without it the baseline is the design output\n"},
    {"--max-power", Awaits::nothing, false, "",
     "  --max-power           solve every point at the highest power on the\n"
     "                        operator's steps (0.250 up to its own) that keeps\n"
     "                        within the limits, and say which limit binds\n"},
    {"--limits", Awaits::limits, false, "a list of limits",
     "  --limits LIST         the limits of --max-power, comma-separated, at\n"
     "                        least one: at most one of bp-recommended, bp-alarm,\n"
     "                        bp-trip (none: a trip still breaks them), and any\n"
     "                        of rise, outlet (default bp-alarm,rise,outlet)\n"},
    {"--csv", Awaits::nothing, false, "", "  --csv                 comma-separated values, numbers in full (%.9g)\n"},
    {"--jobs", Awaits::jobs, false, "a number of threads",
     "  --jobs N              solve the rows on N threads (default: one per\n"
     "                        processor); the output is the same for every N\n"},
    {"--plot", Awaits::plot_path, false, "a file name",
     "  --plot FILE           also draw a chart of the table: FILE ends in .svg,\n"
     "                        .png or .pdf, which says how it is drawn\n"},
    {"--plot-figures", Awaits::plot_figures, false, "NAME,NAME",
     "  --plot-figures NAME,NAME\n"
     "                        the chart's figures by their CSV names (at most 3;\n"
     "                        default gross_mwe,gain_loss_per_day; with\n"
     "                        --max-power also max_power_level, lost_mwe)\n"},
    {"--plant", Awaits::plant_path, false, "a file name",
     "  --plant FILE          the plant's data from FILE, a TOML file such as\n"
     "                        plants/corvale.toml (the built-in plant)\n"},
    {"--set", Awaits::plant_set, true, "KEY=VALUE",
     "  --set KEY=VALUE       change one number of the plant for the run, such as\n"
     "                        --set limits.outlet_f=100; repeatable\n"},
    {"--change-plant", Awaits::changed_plant_path, false, "a file name",
     "  --change-plant FILE   solve every row again on the plant of FILE, a whole\n"
     "                        plant (what it leaves out is the built-in plant's),\n"
     "                        with its own limits\n"},
    {"--change-set", Awaits::changed_plant_set, true, "KEY=VALUE",
     "  --change-set KEY=VALUE\n"
     "                        change one number of the plant for the changed case\n"
     "                        only (over --change-plant's, or else the study's\n"
     "                        plant); repeatable\n"},
    // Taken before every other argument: the parser's loop never meets them.
    {"--help", Awaits::nothing, false, "", "  --help, -h            print this text\n"},
    {"--version", Awaits::nothing, false, "", "  --version             print the program's version\n"},
};

// The solvers' flags as options, which take no value.
const std::vector<TableOption>& solver_flag_options() {
  // Built at the first call and not changed afterwards. The parser keeps pointers to these
  // entries, so the vector must not grow once it has been handed out.
  static const std::vector<TableOption> options = [] {
    std::vector<TableOption> made;
    for (const SolverFlag& flag : solver_flags()) made.push_back({flag.name, Awaits::nothing, false, "", flag.help});
    return made;
  }();
  return options;
}

// Tells a solver's flag by where its entry is stored, so it expects a pointer from option_named
// and not one to a copy. The test for an empty list comes first, as there may be no solver flags
// at all.
bool is_solver_flag(const TableOption* option) {
  const std::vector<TableOption>& flags = solver_flag_options();
  return !flags.empty() && option >= flags.data() && option < flags.data() + flags.size();
}

// Matches the full name only, and gives null for an unknown one. The entries live as long as the
// program, so the parser can tell a repeated option by its pointer alone.
const TableOption* option_named(std::string_view name) {
  for (const TableOption& option : table_options)
    if (option.name == name) return &option;
  for (const TableOption& option : solver_flag_options())
    if (option.name == name) return &option;
  return nullptr;
}

// --plant and --set, --change-plant and --change-set, wherever they stand,
// read first: every input is checked against the plant's limits. A fault
// of either plant is a fault of the arguments. The changed case's plant is
// --change-plant's file, a whole plant, or else the study's own, with the
// --change-set numbers over it.
void read_plant_options(std::span<const std::string_view> args, TableRequest& r) {
  std::vector<std::string_view> sets, changed_sets;
  bool has_changed_plant = false;
  constexpr std::string_view options[] = {"--plant", "--set", "--change-plant", "--change-set"};
  for (std::size_t i = 0; i < args.size(); ++i) {
    for (std::string_view option : options) {
      std::optional<std::string_view> value;
      // Takes both forms, "--set KEY=VALUE" as two arguments and "--set=KEY=VALUE" as one. In the
      // first, ++i steps over the value so that it is not read as an option itself. An option that
      // stands last without a value matches neither and is reported by the main loop.
      if (args[i] == option && i + 1 < args.size()) value = args[++i];
      else if (args[i].starts_with(option) && args[i].size() > option.size() && args[i][option.size()] == '=')
        value = args[i].substr(option.size() + 1);
      // The '=' right after the name is required above, so a longer option that merely begins with
      // the same letters is not taken for this one.
      if (!value) continue;
      if (option == "--set") {
        sets.push_back(*value);
        r.plant_sets.emplace_back(*value);
      } else if (option == "--change-set") {
        changed_sets.push_back(*value);
        r.changed_plant_sets.emplace_back(*value);
        // Noted on its own, because --change-set makes a changed plant without any --change-plant
        // path.
        has_changed_plant = true;
      } else {
        // A second --plant simply replaces the first here; the main loop refuses it afterwards as
        // given twice.
        if (value->empty()) throw TableUsageError(std::string(option) + " must be followed by a file name");
        (option == "--plant" ? r.plant_path : r.changed_plant_path) = std::string(*value);
        has_changed_plant = has_changed_plant || option == "--change-plant";
      }
      break;
    }
  }
  // Both plants are loaded in one try, so a fault in either file or in any KEY=VALUE reaches the
  // caller as the same kind of error as other bad arguments.
  try {
    r.plant = load_plant(r.plant_path, sets);
    // With --set A and --change-set B, the changed plant is the study's with both A and B. Add
    // --change-plant F and it is F with B alone. With neither changed option it stays empty, and
    // add_change then uses the study's limits.
    if (!r.changed_plant_path.empty())
      r.changed_plant = load_plant(r.changed_plant_path, {}, changed_sets);
    else if (has_changed_plant)
      r.changed_plant = load_plant(r.plant_path, sets, changed_sets);
  } catch (const PlantFileError& e) {
    throw TableUsageError(e.what());
  }
}

// What the options, each fine alone, ask of each other.
void check_consistency(const TableRequest& r) {
  // Runs after the last argument, because the options may come in any order: --plot-figures before
  // --plot is fine. Each test reads only the finished request.
  if (!r.plot_figure_names.empty() && !r.has_plot()) throw TableUsageError("--plot-figures needs --plot");
  if (r.has_series() && !r.sweeps.empty())
    throw TableUsageError("a series gives the rows: --series cannot be combined with a sweep");
  if (r.wants_totals_only && !r.has_series()) throw TableUsageError("--totals needs --series");
  if (!r.label_column.empty() && !r.has_series()) throw TableUsageError("--label needs --series");
  // The comma is the separator in force when none is named, so only another one counts as a
  // --delimiter that needs a series.
  if (r.delimiter != ',' && !r.has_series()) throw TableUsageError("--delimiter needs --series");
  if (r.has_limits && !r.wants_max_power) throw TableUsageError("--limits needs --max-power");
  // An input that is fitted has no value of its own to give: a point value or a sweep would
  // contradict the one the fit finds. A baseline value for it is allowed.
  for (const InputFit& fit : r.fits) {
    const std::string where = "--solve " + fit.text;
    if (is_named_in(r.point_inputs, *fit.input) || is_swept_in(r.sweeps, *fit.input))
      fail(where, "the fit finds " + std::string(fit.input->name) + ": it cannot be set or swept too");
    if (!fit.target && !r.has_series())
      fail(where, "without a series, the target is a VALUE: --solve " + std::string(fit.input->name) + ":" +
                      std::string(result_figures[fit.figure].name) + "=VALUE");
  }
}

}  // namespace

// Reads the whole command line into a request. It throws at the first fault it meets, so a request
// that is returned has passed all the checks here. When wants_help or wants_version is set the
// rest of the request is unread, so the caller has to look at those two first.
TableRequest parse_table_args(std::span<const std::string_view> args) {
  TableRequest r;
  // Looked for in all the arguments before anything else, so help is given even when other
  // arguments are faulty or a plant file cannot be read. Help wins over --version.
  if (std::any_of(args.begin(), args.end(), [](std::string_view a) { return a == "--help" || a == "-h"; })) {
    r.wants_help = true;
    return r;
  }
  if (std::find(args.begin(), args.end(), "--version") != args.end()) {
    r.wants_version = true;
    return r;
  }
  read_plant_options(args, r);
  bool is_in_baseline = false;
  // The number of baseline inputs when --baseline was met. If it has not grown by the time the
  // list ends, the list was empty: "--baseline --csv" fails this way.
  std::size_t baseline_count_at_option = 0;
  // Called at every option and once after the last argument. In "--baseline A=1 --csv B=2", --csv
  // ends the list, so B=2 is a setting for the points.
  auto end_baseline_list = [&] {
    if (is_in_baseline && r.baseline_inputs.size() == baseline_count_at_option)
      throw TableUsageError("--baseline must be followed by at least one NAME=VALUE");
    is_in_baseline = false;
  };
  std::vector<const TableOption*> given;
  const TableOption* awaiting = nullptr;
  // Held back because they name fits, which may be given later on the line. resolve_fit_options
  // takes them after the loop.
  std::vector<std::string_view> withins, tolerances, uncertainties;
  // Hands an option's value to the function that reads it, for both "--jobs 4" and "--jobs=4". The
  // plant options come here too, so that their values are consumed and not taken for assignments,
  // but they are already read.
  auto take_value = [&](const TableOption& option, std::string_view arg) {
    switch (option.value) {
      case Awaits::series_path:
        if (arg.empty()) throw TableUsageError("--series must be followed by a file name (- for standard input)");
        r.series_path = std::string(arg);
        break;
      case Awaits::change: add_change(r, arg, false); break;
      case Awaits::change_to: add_change(r, arg, true); break;
      case Awaits::solve: add_fit(r, arg); break;
      case Awaits::within: withins.push_back(arg); break;
      case Awaits::tolerance: tolerances.push_back(arg); break;
      case Awaits::uncertainty: uncertainties.push_back(arg); break;
      case Awaits::plot_path: set_plot_path(r, arg); break;
      case Awaits::plot_figures: set_plot_figures(r, arg); break;
      case Awaits::label: r.label_column = label_named(arg); break;
      case Awaits::delimiter: r.delimiter = delimiter_named(arg); break;
      case Awaits::limits:
        if (std::optional<std::string> fault = read_power_limits(arg, r.limits))
          fail("--limits " + std::string(arg), *fault);
        r.has_limits = true;
        break;
      case Awaits::jobs: r.jobs = jobs_named(arg); break;
      case Awaits::plant_path:  // read before the loop (read_plant_options)
      case Awaits::plant_set:
      case Awaits::changed_plant_path:
      case Awaits::changed_plant_set:
      case Awaits::nothing: break;
    }
  };
  // Reads one assignment for whichever list is open. Only the first '=' splits the name from the
  // rest, and `is_in_baseline` alone decides whether that rest is for the baseline or for the
  // points.
  auto take_assignment = [&](std::string_view arg) {
    std::size_t equals = arg.find('=');
    if (equals == std::string_view::npos) fail(arg, "expected NAME=VALUE or NAME=FROM:TO:STEP");
    const OperatorInput& input = input_named(arg.substr(0, equals), arg);
    std::string_view text = arg.substr(equals + 1);
    if (is_in_baseline)
      add_baseline_assignment(r, input, text, arg);
    else
      add_point_assignment(r, input, text, arg);
  };
  for (std::string_view arg : args) {
    // Must come first: after an option that takes a value the next argument is that value,
    // whatever it looks like. This lets "-" or "-5" be a value, and makes "--jobs --csv" fail on
    // '--csv' as a number of threads.
    if (awaiting) {
      take_value(*awaiting, arg);
      awaiting = nullptr;
      continue;
    }
    // A lone "-" is not treated as an option. Unless an option awaits it, it goes on to
    // take_assignment and is refused there for want of an '='.
    if (!arg.starts_with("-") || arg == standard_stream_path) {
      take_assignment(arg);
      continue;
    }
    end_baseline_list();
    // --OPTION=VALUE is --OPTION VALUE.
    const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
    // With no '=' this is the whole argument. An argument with a single dash is not split, so it
    // is looked up, and reported, as it stands.
    const std::string_view name = arg.substr(0, equals);
    const TableOption* option = option_named(name);
    if (!option) {
      const std::vector<std::string_view> known = table_option_names();
      throw TableUsageError("unknown option '" + std::string(arg) + "'" +
                            nearest_or(name, known, " (see corvale-table --help)"));
    }
    // Options are compared by their entries, so "--jobs 2 --jobs=4" is a repeat although the
    // arguments are written differently.
    if (!option->is_repeatable && std::find(given.begin(), given.end(), option) != given.end())
      throw TableUsageError(std::string(name) + " is given twice");
    given.push_back(option);
    const bool is_baseline = name == "--baseline";
    // A flag given a value, such as "--csv=1", is refused. --baseline awaits nothing either, but
    // "--baseline=A=1" is allowed, as the part after the first '=' is the list's first assignment.
    if (equals != std::string_view::npos && option->value == Awaits::nothing && !is_baseline)
      fail(arg, std::string(name) + " takes no value");
    if (name == "--csv") r.is_csv = true;
    if (name == "--totals") r.wants_totals_only = true;
    if (name == "--max-power") r.wants_max_power = true;
    if (is_solver_flag(option)) r.flags.push_back(option->name);
    // Has to come before the value is taken below, because take_assignment looks at
    // `is_in_baseline` to choose the list.
    if (is_baseline) {
      is_in_baseline = true;
      baseline_count_at_option = r.baseline_inputs.size();
    }
    if (equals == std::string_view::npos) {
      if (option->value != Awaits::nothing) awaiting = option;
    } else if (is_baseline) {
      take_assignment(arg.substr(equals + 1));
    } else {
      // Only the first '=' is cut off, so "--solve=INPUT:FIGURE=VALUE" passes on
      // "INPUT:FIGURE=VALUE". After "--jobs=" the value is empty and is left to its reader to
      // refuse.
      take_value(*option, arg.substr(equals + 1));
    }
  }
  // Still set only when the last argument was an option that takes a value.
  if (awaiting) throw TableUsageError(std::string(awaiting->name) + " must be followed by " + std::string(awaiting->needs));
  // Comes first of the closing steps, as all fits are known by now. The baseline list is closed
  // last, for a --baseline that no later option has ended.
  resolve_fit_options(r, withins, tolerances, uncertainties);
  check_consistency(r);
  end_baseline_list();
  return r;
}

// Most columns a line of the usage takes.
constexpr std::size_t usage_width = 79;

// `text` broken at blanks into lines of at most usage_width columns, each
// indented by `indent` blanks and ended by a line end.
std::string wrapped(std::string_view text, std::size_t indent) {
  std::string lines, line;
  auto end_line = [&] {
    lines += std::string(indent, ' ') + line + "\n";
    line.clear();
  };
  while (!text.empty()) {
    const std::size_t blank = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, blank);
    // The 1 is the blank before the word: with indent 24, a line of 50 and a word of 5, 24 + 50 +
    // 1 + 5 = 80 is over 79 and starts a new line. A word too long for any line gets one to itself
    // and is not cut.
    if (!line.empty() && indent + line.size() + 1 + word.size() > usage_width) end_line();
    if (!line.empty()) line += ' ';
    line += word;
    // At the last word `blank` is the size of the text, and one more would go past its end; the
    // min stops there, which empties the text and ends the loop.
    text.remove_prefix(std::min(blank + 1, text.size()));
  }
  if (!line.empty()) end_line();
  return lines;
}

// The figures' lines: which names --solve, --tolerance, --uncertainty and
// --plot-figures take, from the table of figures and the study's own
// chart columns.
std::string figures_text() {
  std::string text = "Figures, by their CSV names; --solve, --tolerance and --uncertainty take\n";
  text += wrapped(listed(result_names(true)), 2);
  // Kept in a variable because the views in the next line point into these strings until the text
  // is put together.
  const std::vector<std::string> max_power_figures = max_power_chart_figures();
  const std::vector<std::string_view> max_power_names(max_power_figures.begin(), max_power_figures.end());
  std::string chart = "--plot-figures takes these, the alarm levels " + listed(result_names(false)) +
                      ", with --max-power also " + listed(max_power_names) +
                      ", and with --solve the fitted input and FIGURE_residual.";
  return text + wrapped(chart, 0);
}

// The usage with the table of inputs filled in from the input table and the
// design values the simulator's reset stores, and the names of inputs and
// figures from their tables.
std::string usage_with_inputs() {
  // The limits and design values shown are the built-in plant's, even with --plant on the line, as
  // help is answered before any plant is read. The reset runs on a state made only for this, so
  // nothing else is touched.
  SilentHost host;
  PlantState design{};
  reset_design_parameters(design, builtin_plant, host);
  // A first pass over the inputs finds the widest entry of each column, and the second one prints
  // with those widths.
  std::size_t name_width = 0, description_width = 0, limits_width = 0;
  for (const OperatorInput& input : operator_inputs()) {
    name_width = std::max(name_width, input.name.size());
    description_width = std::max(description_width, input.description.size());
    limits_width = std::max(limits_width, limits_text(builtin_plant.limits, input).size());
  }
  auto padded = [](std::string_view text, std::size_t width) {
    std::string s(text);
    // Fills up to the column's width and adds two blanks between columns: a name of 5 in a column
    // of 8 gets 5 blanks. The text must not be longer than `width`, as the difference is unsigned;
    // the widths are the largest sizes, so it is not.
    s.append(width - text.size() + 2, ' ');
    return s;
  };
  std::string inputs;
  std::vector<std::string_view> open_inputs;
  for (const OperatorInput& input : operator_inputs()) {
    inputs += "  " + padded(input.name, name_width) + padded(input.description, description_width) +
              padded(limits_text(builtin_plant.limits, input), limits_width) +
              shortest_single((design.*input.field).value()) + "\n";
    // Asks for keys too, because an input without them cannot be fitted at all and so never needs
    // a range.
    if (input.has_keys && needs_search_range(builtin_plant.limits, input)) open_inputs.push_back(input.name);
  }
  std::string options;
  for (const TableOption& option : table_options) {
    options += option.help;
    // The solvers' own flags after the highest power's.
    if (option.name == "--limits")
      for (const TableOption& flag : solver_flag_options()) options += flag.help;
  }
  auto fill = [](std::string& text, std::string_view slot, const std::string& with) {
    // Replaces the first match only. A slot that is not there gives npos, for which replace throws
    // std::out_of_range, so each slot may be filled just as often as it stands in the text.
    text.replace(text.find(slot), slot.size(), with);
  };
  // The 24 blanks line the text up with the other options' descriptions. The wrapped text ends its
  // own last line, which is why the slot has no line end after it.
  fill(options, "@WITHIN@", wrapped("search a fitted input within LOW to HIGH (needed for " + listed(open_inputs) + ")", 24));
  std::string text(usage);
  fill(text, "@OPTIONS@", options);
  // Here the slot is taken with its line end, as every row of the table brings one. @OPTIONS@ and
  // @FIGURES@ leave theirs, which makes the blank line after them.
  fill(text, "@INPUTS@\n", inputs);
  fill(text, "@FIGURES@", figures_text());
  // The solvers' own flags in each form of the synopsis, a line of their own.
  std::string flags;
  for (const TableOption& flag : solver_flag_options()) flags += (flags.empty() ? "" : " ") + ("[" + std::string(flag.name) + "]");
  // The 21 blanks match the other continued lines of the synopsis. With no solver flags the text
  // stays empty, and since the slot includes its line end, no blank line is left behind.
  if (!flags.empty()) flags = std::string(21, ' ') + flags + "\n";
  // Two equal calls for the two forms of the synopsis: the first removes the first slot, so the
  // second finds the other one.
  fill(text, "@FLAGS@\n", flags);
  fill(text, "@FLAGS@\n", flags);
  return text;
}

// Names all the options for the suggestion when one is misspelt. "-h" is added by hand, as it is a
// second name of --help and has no entry of its own.
std::vector<std::string_view> table_option_names() {
  std::vector<std::string_view> names;
  for (const TableOption& option : table_options) names.push_back(option.name);
  for (const TableOption& option : solver_flag_options()) names.push_back(option.name);
  names.push_back("-h");
  return names;
}

// The text is built at the first call and kept to the end of the program, so the view that is
// returned stays valid.
std::string_view table_usage_text() {
  static const std::string text = usage_with_inputs();
  return text;
}

std::string table_version_text() { return "corvale-table " + std::string(project_version) + "\n"; }

// The distance from the target's size to the next larger single; the sign makes no difference. At
// 1 it is 2^-23, about 0.00000012. At a power of two the gap above is twice the one below, so this
// is the coarser of the two.
float finest_tolerance(float target) {
  const float size = std::fabs(target);
  const float above = std::nextafter(size, INFINITY);
  // Above the largest single there is only infinity, so the gap below is used there and the result
  // stays finite.
  return std::isinf(above) ? size - std::nextafter(size, 0.0f) : above - size;
}

}  // namespace corvale
