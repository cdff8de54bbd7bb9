#include "table/study/input_fit.h"

#include "table/common/status_words.h"

#include <algorithm>
#include <cmath>

#include "model/single.h"
#include "table/study/table_point.h"

namespace corvale {
namespace {

// Turns of two fits before they are taken not to settle.
constexpr int most_turns = 12;
// A later turn searches this share of the range on either side of the
// value found before.
constexpr double turn_window_share = 1.0 / 16;
// The share of its tolerance the second of two fits is first searched to
// when the pair's ranges are searched as a whole.
constexpr double inner_tolerance_share = 1.0 / 256;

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
    case TargetOutcome::jumps_over: return ": figure jumps over target";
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

namespace {

// What the fits found, with what the bands need besides.
struct Fits {
  FitResult result;
  // Unmet, each fit whose value is the one at which the figures came
  // nearest the targets within the ranges: the fit whose target lies
  // beyond its range (at the range's nearer end), and the other too where
  // the pair's ranges were searched as a whole and the second fit met its
  // target at the first's value nearest its own.
  std::array<bool, max_input_fits> is_nearest{};
  // Each fit whose target lies beyond its range where both ends of the
  // range give the same figure: the input may lie anywhere in it.
  std::array<bool, max_input_fits> is_level{};
};

Fits solve_fits(const PlantState& start, std::span<const InputSetting> inputs, std::span<const InputFit> fits,
                std::span<const double> targets) {
  Fits fits_found;
  FitResult& result = fits_found.result;
  result.count = fits.size();
  // The point's inputs, then each fitted input at its latest value.
  std::vector<InputSetting> trial(inputs.begin(), inputs.end());
  const std::size_t first_fit = trial.size();
  for (const InputFit& fit : fits)
    trial.push_back({fit.input, std::clamp(value_at(start, inputs, *fit.input), fit.low, fit.high)});
  // Where the pair's ranges are searched as a whole: the figure of each
  // fit at each value the latest search tried, from the pass that tried it.
  bool is_whole = false;
  std::vector<std::pair<float, std::array<std::optional<float>, max_input_fits>>> tried;

  auto search = [&](std::size_t k, float low, float high, double tolerance) {
    tried.clear();
    const FigureOf figure = [&](float value) {
      trial[first_fit + k].value = value;
      const TableRow row = solve_point(start, trial);
      if (!is_whole) return figure_of(row, fits[k].figure);
      std::array<std::optional<float>, max_input_fits> at{};
      for (std::size_t j = 0; j < fits.size(); ++j) at[j] = figure_of(row, fits[j].figure);
      tried.push_back({value, at});
      return at[k];
    };
    TargetSearch found = search_target(low, high, targets[k], tolerance, figure);
    trial[first_fit + k].value = found.value;
    return found;
  };
  // The figures of the pass that tried `value` in the latest search.
  auto figures_tried = [&](float value) {
    for (const auto& [v, at] : tried)
      if (v == value) return at;
    return std::array<std::optional<float>, max_input_fits>{};
  };
  auto all_met = [&](const TableRow& row) {
    for (std::size_t k = 0; k < fits.size(); ++k)
      if (!meets_target(figure_of(row, fits[k].figure), targets[k], fits[k].tolerance)) return false;
    return true;
  };
  auto fail = [&](std::size_t k, const TargetSearch& found) {
    result.outcome = found.outcome;
    if (fits.size() > 1) result.failed_figure = &result_figures[fits[k].figure];
    const bool is_beyond = found.outcome == TargetOutcome::above_range || found.outcome == TargetOutcome::below_range;
    fits_found.is_nearest = {};
    fits_found.is_nearest[k] = is_beyond;
    fits_found.is_level = {};
    fits_found.is_level[k] = is_beyond && found.is_level;
  };

  // Each figure at the values found, from the pass that met the targets.
  std::array<std::optional<float>, max_input_fits> figures;
  result.outcome = TargetOutcome::not_converged;
  for (int turn = 0; turn < most_turns && result.outcome == TargetOutcome::not_converged; ++turn) {
    bool has_failed = false;
    for (std::size_t k = 0; k < fits.size() && !has_failed; ++k) {
      const InputFit& fit = fits[k];
      TargetSearch found;
      if (turn > 0) {
        const double window = (static_cast<double>(fit.high) - fit.low) * turn_window_share;
        const double near = trial[first_fit + k].value;
        found = search(k, static_cast<float>(std::max<double>(fit.low, near - window)),
                       static_cast<float>(std::min<double>(fit.high, near + window)), fit.tolerance);
      }
      if (turn == 0 || found.outcome != TargetOutcome::met) found = search(k, fit.low, fit.high, fit.tolerance);
      if (found.outcome != TargetOutcome::met) {
        fail(k, found);
        has_failed = true;
      }
      figures[k] = found.figure;
    }
    if (has_failed) break;
    if (fits.size() == 1) {
      result.outcome = TargetOutcome::met;
    } else if (const TableRow row = solve_point(start, trial); all_met(row)) {
      result.outcome = TargetOutcome::met;
      for (std::size_t k = 0; k < fits.size(); ++k) figures[k] = figure_of(row, fits[k].figure);
    }
  }

  if (fits.size() == 2 && !result.is_met()) {
    // The turns did not meet: the pair's ranges searched as a whole. The
    // first input is searched over its range for its own target, the
    // second fitted to its target at every value tried; the figure of the
    // first is the one of the pass at which the second met its own.
    struct Outer {
      float value;
      TargetSearch inner;
      std::optional<float> figure;  // the first fit's figure where the inner search met
    };
    is_whole = true;
    std::vector<Outer> outers;
    const FigureOf outer_figure = [&](float value) -> std::optional<float> {
      for (const Outer& o : outers)
        if (o.value == value) return o.figure;
      trial[first_fit].value = value;
      // The second fitted near its target's middle, so that the first's
      // figure moves with the first alone, not with where in the
      // tolerance the second's search stopped; where none of its passes
      // comes that near, the one nearest the target within the tolerance.
      TargetSearch inner = search(1, fits[1].low, fits[1].high, fits[1].tolerance * inner_tolerance_share);
      if (inner.outcome != TargetOutcome::met) {
        double nearest_miss = fits[1].tolerance;
        for (const auto& [v, at] : tried) {
          if (!meets_target(at[1], targets[1], fits[1].tolerance)) continue;
          const double miss = std::fabs(static_cast<double>(*at[1]) - targets[1]);
          if (inner.outcome == TargetOutcome::met && miss >= nearest_miss) continue;
          nearest_miss = miss;
          inner.outcome = TargetOutcome::met;
          inner.value = v;
          inner.figure = at[1];
        }
        trial[first_fit + 1].value = inner.value;
      }
      Outer o{value, inner, std::nullopt};
      if (inner.outcome == TargetOutcome::met) o.figure = figures_tried(inner.value)[0];
      outers.push_back(o);
      return o.figure;
    };
    // The first's range sampled as its search samples it: where the second
    // meets its target at none of the samples, the second's is the target
    // that cannot be met, and the first's range is searched no further.
    for (int i = 0; i < target_samples; ++i)
      outer_figure(i + 1 == target_samples ? fits[0].high
                                           : static_cast<float>(fits[0].low + (static_cast<double>(fits[0].high) - fits[0].low) *
                                                                                  i / (target_samples - 1)));
    const bool is_second_met = std::any_of(outers.begin(), outers.end(), [](const Outer& o) { return o.figure.has_value(); });
    TargetSearch outer;
    if (is_second_met) outer = search_target(fits[0].low, fits[0].high, targets[0], fits[0].tolerance, outer_figure);
    auto at_outer = [&](float value) -> const Outer& {
      for (const Outer& o : outers)
        if (o.value == value) return o;
      return outers.front();
    };
    if (outer.outcome == TargetOutcome::met) {
      const Outer& o = at_outer(outer.value);
      trial[first_fit].value = o.value;
      trial[first_fit + 1].value = o.inner.value;
      result.outcome = TargetOutcome::met;
      result.failed_figure = nullptr;
      figures = {o.figure, o.inner.figure};
    } else {
      // Why not: where the second fit met its target at no value of the
      // first, its own reason; else the first's, over the values at which
      // the second met (where it lies beyond its range, the first cannot
      // be met either; where it did not converge, the first may have).
      const Outer* nearest = nullptr;
      bool has_unconverged = false;
      int sides = 0, inner_sides = 0;
      for (const Outer& o : outers) {
        if (o.figure) {
          const bool is_above = static_cast<double>(*o.figure) > targets[0];
          sides |= is_above ? 1 : 2;
          const bool is_nearer = !nearest || (is_above ? *o.figure < *nearest->figure : *o.figure > *nearest->figure);
          if (is_nearer) nearest = &o;
        } else if (o.inner.outcome == TargetOutcome::above_range) {
          inner_sides |= 2;
        } else if (o.inner.outcome == TargetOutcome::below_range) {
          inner_sides |= 1;
        } else {
          has_unconverged = true;
        }
      }
      if (!nearest) {
        TargetSearch reason = outers.front().inner;
        if (has_unconverged || inner_sides == 3) reason.outcome = TargetOutcome::not_converged;
        fail(1, reason);
        trial[first_fit].value = outers.front().value;
        trial[first_fit + 1].value = outers.front().inner.value;
      } else {
        TargetSearch reason;
        reason.outcome = has_unconverged ? TargetOutcome::not_converged
                         : sides == 3    ? TargetOutcome::jumps_over
                         : sides == 1    ? TargetOutcome::below_range
                                         : TargetOutcome::above_range;
        fail(0, reason);
        fits_found.is_nearest[1] = fits_found.is_nearest[0];
        trial[first_fit].value = nearest->value;
        trial[first_fit + 1].value = nearest->inner.value;
      }
    }
  }

  for (std::size_t k = 0; k < fits.size(); ++k) {
    result.values[k] = trial[first_fit + k].value;
    if (!result.is_met() || !figures[k]) continue;
    try {
      result.residuals[k] = stored(Extended(*figures[k]) - Extended(targets[k])).value();
    } catch (const Failure&) {
    }
  }
  return fits_found;
}

}  // namespace

FitResult fit_inputs(const PlantState& start, std::span<const InputSetting> inputs, std::span<const InputFit> fits,
                     std::span<const double> targets) {
  return solve_fits(start, inputs, fits, targets).result;
}

void add_fit_bands(const PlantState& start, std::span<const InputSetting> inputs, std::span<const InputFit> fits,
                   std::span<const double> targets, FitResult& fit) {
  if (!fit.is_met()) return;
  for (std::size_t k = 0; k < fits.size(); ++k) {
    if (!fits[k].uncertainty) continue;
    float low = fit.values[k], high = fit.values[k];
    bool is_known = true;
    for (const double shift : {-*fits[k].uncertainty, *fits[k].uncertainty}) {
      std::array<double, max_input_fits> shifted{};
      std::copy(targets.begin(), targets.end(), shifted.begin());
      shifted[k] += shift;
      const Fits off = solve_fits(start, inputs, fits, std::span<const double>(shifted.data(), fits.size()));
      const FitResult& r = off.result;
      if (r.is_met() || (off.is_nearest[k] && !off.is_level[k])) {
        low = std::min(low, r.values[k]);
        high = std::max(high, r.values[k]);
      } else if (off.is_nearest[k]) {
        low = fits[k].low;
        high = fits[k].high;
      } else {
        // Not converged, a figure that jumps over its target, or only the
        // other fit's target beyond its range: no end.
        is_known = false;
      }
    }
    if (!is_known) continue;
    fit.lows[k] = low;
    fit.highs[k] = high;
  }
}

}  // namespace corvale
