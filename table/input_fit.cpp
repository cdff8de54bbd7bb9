/*
 * Finds the input values that bring chosen figures to their targets by solving the plant again and
 * again. fit_inputs keeps one list, trial, with the point's inputs first and the fitted ones after
 * them; each search writes its tries there, so what one fit finds is what the other is solved
 * with. The turns end at a fit that cannot be met, at values that meet the targets, or at the turn
 * limit. fit_status_text puts a failed outcome into words.
 */
#include "table/input_fit.h"

#include <algorithm>

#include "model/single.h"
#include "table/table_point.h"

namespace corvale {
namespace {

// Turns of two fits before they are taken not to settle.
constexpr int most_turns = 12;
// A later turn searches this share of the range on either side of the
// value found before.
constexpr double turn_window_share = 1.0 / 16;

std::optional<float> figure_of(const TableRow& row, std::size_t figure) {
  if (row.status != PointStatus::settled) return std::nullopt;
  return row.figures[figure];
}

}  // namespace

namespace {

// Why a fit was not met, after no_solution_status.
std::string_view outcome_text(TargetOutcome outcome) {
  switch (outcome) {
    case TargetOutcome::met: return {};
    case TargetOutcome::above_range: return ": target above range";
    case TargetOutcome::below_range: return ": target below range";
    case TargetOutcome::not_converged: return ": not converged";
  }
  return {};
}

}  // namespace

std::string fit_status_text(const FitResult& fit) {
  if (fit.is_met()) return {};
  std::string text(no_solution_status);
  text += outcome_text(fit.outcome);
  if (fit.failed_figure) {
    text += " (";
    text += fit.failed_figure->name;
    text += ")";
  }
  return text;
}

FitResult fit_inputs(const PlantState& start, std::span<const InputSetting> inputs, std::span<const InputFit> fits,
                     std::span<const double> targets) {
  FitResult result;
  result.count = fits.size();
  // The point's inputs, then each fitted input at its latest value.
  std::vector<InputSetting> trial(inputs.begin(), inputs.end());
  // Fit k stands at first_fit + k: with three inputs set by the point, the fitted ones are
  // trial[3] and trial[4].
  const std::size_t first_fit = trial.size();
  for (const InputFit& fit : fits)
    trial.push_back({fit.input, std::clamp(value_at(start, inputs, *fit.input), fit.low, fit.high)});

  auto search = [&](std::size_t k, float low, float high) {
    const FigureOf figure = [&](float value) {
      trial[first_fit + k].value = value;
      return figure_of(solve_point(start, trial), fits[k].figure);
    };
    TargetSearch found = search_target(low, high, targets[k], fits[k].tolerance, figure);
    // The last value tried need not be the one found, so the result is put back before the other
    // fit is searched.
    trial[first_fit + k].value = found.value;
    return found;
  };
  auto all_met = [&](const TableRow& row) {
    for (std::size_t k = 0; k < fits.size(); ++k)
      if (!meets_target(figure_of(row, fits[k].figure), targets[k], fits[k].tolerance)) return false;
    return true;
  };

  // Each figure at the values found, from the pass that met the targets.
  std::array<std::optional<float>, max_input_fits> figures;
  // Keeps the loop going, and stands as the result when the turns run out.
  result.outcome = TargetOutcome::not_converged;
  for (int turn = 0; turn < most_turns && result.outcome == TargetOutcome::not_converged; ++turn) {
    bool has_failed = false;
    for (std::size_t k = 0; k < fits.size() && !has_failed; ++k) {
      const InputFit& fit = fits[k];
      TargetSearch found;
      if (turn > 0) {
        // For a range of 0.4 to 1 the window is 0.0375: around 0.8 the search runs from 0.7625 to
        // 0.8375, and it is cut off at the range's ends.
        const double window = (static_cast<double>(fit.high) - fit.low) * turn_window_share;
        const double near = trial[first_fit + k].value;
        found = search(k, static_cast<float>(std::max<double>(fit.low, near - window)),
                       static_cast<float>(std::min<double>(fit.high, near + window)));
      }
      if (turn == 0 || found.outcome != TargetOutcome::met) found = search(k, fit.low, fit.high);
      if (found.outcome != TargetOutcome::met) {
        result.outcome = found.outcome;
        if (fits.size() > 1) result.failed_figure = &result_figures[fit.figure];
        has_failed = true;
      }
      figures[k] = found.figure;
    }
    if (has_failed) break;
    // One fit needs no further pass, since its search has just met the target. With two, the
    // second search moved its input after the first figure was read, so both are checked together
    // at the final values.
    if (fits.size() == 1) {
      result.outcome = TargetOutcome::met;
    } else if (const TableRow row = solve_point(start, trial); all_met(row)) {
      result.outcome = TargetOutcome::met;
      // figures[0] was read before the second input's latest value, so both residuals are taken
      // from this pass.
      for (std::size_t k = 0; k < fits.size(); ++k) figures[k] = figure_of(row, fits[k].figure);
    }
  }
  for (std::size_t k = 0; k < fits.size(); ++k) {
    result.values[k] = trial[first_fit + k].value;
    if (!result.is_met() || !figures[k]) continue;
    // A difference that throws Failure leaves its residual empty, and the fit still counts as met.
    try {
      result.residuals[k] = stored(Extended(*figures[k]) - Extended(targets[k])).value();
    } catch (const Failure&) {
    }
  }
  return result;
}

}  // namespace corvale
