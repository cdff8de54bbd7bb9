/*
 * Searches for the input values at which a point's figures meet their targets, has the forward
 * solver compute the row at them, and keeps the search's record with that row. The columns, the
 * status text and the unsolved totals all look up the FitResult that solve() stored, so a point
 * without one shows empty cells and adds nothing to the totals. When the search fails, the forward
 * solver is not run; the record is stored all the same, since the status and the totals need it to
 * tell why and to count the point.
 */
#include "table/study/fit_solver.h"

#include <array>
#include <string>

#include "model/figures.h"
#include "table/common/decimal_text.h"
#include "table/study/input_fit.h"

namespace corvale {
namespace {

// A figure of the fit at `k`, read from the given case's fits when met.
template <class Read>
ColumnValue fit_value(std::size_t k, Read read) {
  return [k, read](const TableLine& line) -> std::optional<float> {
    const FitResult* fit = line.given.results.find<FitResult>();
    // An unmet fit still carries values, such as the nearer end of a range, so the outcome is
    // tested to keep them out of the cells.
    if (!fit || !fit->is_met()) return std::nullopt;
    return read(*fit, k);
  };
}

// "fitted: INPUT to FIGURE, ...", every fit in order, a constant target
// after its figure.
std::string fitted_text(std::span<const InputFit> fits) {
  std::string text = "fitted: ";
  for (std::size_t k = 0; k < fits.size(); ++k) {
    const InputFit& fit = fits[k];
    if (k > 0) text += ", ";
    text += fit.input->name;
    text += " to ";
    text += result_figures[fit.figure].name;
    if (fit.target) {
      text += " = ";
      text += shortest_single(*fit.target);
    }
  }
  return text;
}

// The legend's entry of a fit's band: the reading and how far it may be
// off; empty for a fit without --uncertainty.
std::string band_text(const InputFit& fit) {
  if (!fit.uncertainty) return {};
  std::string text = "band: ";
  text += result_figures[fit.figure].name;
  text += " +/- ";
  text += shortest_decimal(*fit.uncertainty);
  return text;
}

// The rows whose targets no values met, which add nothing else.
constexpr SolverTotal unsolved_fields[] = {{"rows_unsolved", true}, {"hours_unsolved"}};

// Keeps no sums of its own: add() works on the caller's `values`, whose places follow
// unsolved_fields, rows first and hours second. A point with no FitResult is turned away, while a
// met one is accepted and leaves both sums as they were.
class UnsolvedTotals final : public SolverTotals {
 public:
  std::span<const SolverTotal> fields() const override { return unsolved_fields; }
  bool add(std::span<double> values, const SolvedPoint& point, RowCount count, double hours) const override {
    if (!point.results.find<FitResult>()) return false;
    if (count == RowCount::no_solution) {
      values[0] += 1;
      values[1] += hours;
    }
    return true;
  }
};

const UnsolvedTotals unsolved_totals;

}  // namespace

FitSolver::FitSolver(const PointSolver& forward, const PlantState& start, std::span<const InputFit> fits)
    : forward_(forward), start_(start), fits_(fits) {
  std::size_t slot = 0;
  // Only fits without a constant target use up a slot: a constant first fit and a series second
  // give {0, 0}, two series fits {0, 1}. The 0 of a constant fit is a filler that solve() does not
  // read.
  for (const InputFit& fit : fits) target_slots_.push_back(fit.target ? 0 : slot++);
}

void FitSolver::declare(TableLayout& layout) const {
  // The fitted inputs stand with the point's own inputs, before the figures.
  std::size_t at = 0;
  while (at < layout.columns.size() && layout.columns[at].is_row_input) ++at;
  std::vector<TableColumn> inputs, after;
  for (std::size_t k = 0; k < fits_.size(); ++k) {
    const OperatorInput& input = *fits_[k].input;
    const std::string name(input.name);
    inputs.push_back(input_column(name, name, input.mask,
                                  fit_value(k, [](const FitResult& f, std::size_t i) { return f.values[i]; }),
                                  input.unit));
    inputs.back().is_chart_figure = true;
    const Figure& figure = result_figures[fits_[k].figure];
    std::string residual_name(figure.name);
    residual_name += "_residual";
    std::string residual_heading(figure.heading);
    residual_heading += " res";
    after.push_back(figure_column(residual_name, residual_heading, figure.mask,
                                  fit_value(k, [](const FitResult& f, std::size_t i) { return f.residuals[i]; }),
                                  figure.unit));
    after.back().is_chart_figure = true;
    if (!fits_[k].uncertainty) continue;
    // These names must match the CSV names of the two columns added below.
    inputs.back().band_low = name + "_low";
    inputs.back().band_high = name + "_high";
    inputs.back().band_name = band_text(fits_[k]);
    // Low and high can be empty on a met fit too, when the search at a shifted target gave no
    // usable end.
    after.push_back(input_column(name + "_low", name + "_low", input.mask,
                                 fit_value(k, [](const FitResult& f, std::size_t i) { return f.lows[i]; })));
    after.push_back(input_column(name + "_high", name + "_high", input.mask,
                                 fit_value(k, [](const FitResult& f, std::size_t i) { return f.highs[i]; })));
  }
  for (TableColumn& column : inputs) column.is_given_only = true;
  for (TableColumn& column : after) column.is_given_only = true;
  // With two row inputs ahead of the figures, `at` is 2 and the fitted inputs become columns 2 and
  // up, while the residuals and band ends go last.
  layout.columns.insert(layout.columns.begin() + static_cast<std::ptrdiff_t>(at), inputs.begin(), inputs.end());
  layout.columns.insert(layout.columns.end(), after.begin(), after.end());
  // Starts from column 0, as the new columns stand among the earlier ones and not only at the end.
  parse_masks(layout, 0);
  layout.statuses.push_back({[](const SolvedPoint& point) {
                               const FitResult* fit = point.results.find<FitResult>();
                               return fit ? fit_status_text(*fit) : std::string();
                             },
                             {}});
  layout.captions.push_back({", " + fitted_text(fits_), {}});
}

const SolverTotals* FitSolver::totals() const { return &unsolved_totals; }

void FitSolver::solve(const StudyPoint& point, SolvedPoint& solved) const {
  std::array<double, max_input_fits> targets{};
  for (std::size_t k = 0; k < fits_.size(); ++k)
    targets[k] = fits_[k].target ? *fits_[k].target : point.targets[target_slots_[k]];
  const std::span<const double> point_targets(targets.data(), fits_.size());
  FitResult fit = fit_inputs(start_, point.inputs, fits_, point_targets);
  // How far each value moves when its reading is off either way.
  add_fit_bands(start_, point.inputs, fits_, point_targets, fit);
  // The row at the values found; a point whose targets were not met has no
  // figures, only its status.
  PointInputs inputs;
  inputs.append(point.inputs);
  std::vector<InputSetting> found;
  for (std::size_t k = 0; k < fits_.size(); ++k) {
    // Appended after the point's own inputs so that the fitted value is the one that holds where
    // both set the same input.
    inputs.append(InputSetting{fits_[k].input, fit.values[k]});
    // Handed on only when met, because the changed case is solved with these laid over the point's
    // inputs.
    if (fit.is_met()) found.push_back({fits_[k].input, fit.values[k]});
  }
  StudyPoint at_values = point;
  at_values.inputs = inputs.settings();
  if (fit.is_met()) {
    forward_.solve(at_values, solved);
  } else {
    solved.row = unsolved_row(point.inputs);
    solved.row.has_no_solution = true;
    // The forward solver did not run here, so results left from a point solved earlier in the same
    // room must be dropped.
    solved.results.clear();
  }
  solved.found_inputs = std::move(found);
  // Stored last, since the clear above would otherwise remove it, and stored for unmet fits as
  // well.
  solved.results.set(fit);
}

}  // namespace corvale
