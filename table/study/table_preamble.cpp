#include "table/study/table_preamble.h"

#include <algorithm>

#include "services/field_format.h"
#include "table/common/decimal_text.h"
#include "services/shown_text.h"
#include "table/series/series_reader.h"
#include "table/study/plant_preamble.h"

namespace corvale {
namespace {

// The baseline is a gross output, printed as the screen prints one.
constexpr std::string_view baseline_mask = figure_named("gross_mwe").mask;

// Dollars and cents per day per unit of the input; not a screen figure.
constexpr std::string_view marginal_mask = "########,.##";
// Hours of a series row, to the second's hundredth part of an hour.
constexpr std::string_view hours_mask = "#####,.##";

std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// An input by name and value, the value in the shortest decimal form that
// reads back as the same single: a mask would hide a recirculation
// fraction of 0.00001 as 0.00.
std::string setting_text(const OperatorInput& input, float value) {
  return std::string(input.name) + " " + shortest_single(value);
}

}  // namespace

std::string change_text(const InputChange& change) {
  std::string text(change.input->name);
  if (change.is_set)
    text += " set to ";
  else
    text += change.delta < 0 ? " " : " +";
  text += shortest_single(change.delta);
  return text;
}

std::string table_preamble(const TableRequest& request, const PlantState& start, const Series* series,
                           FitLines fit_lines) {
  if (request.is_csv) return {};
  std::string text = plant_preamble(request);
  if (series) {
    text += "Series: " + shown_text(series_file_name(request.series_path)) + ", " +
            std::to_string(series->row_count) + (series->row_count == 1 ? " row" : " rows");
    // A first column that is no input is the label: say which, so that a
    // misspelt input name there does not pass unseen.
    if (series->has_label) text += ", labelled by its first column '" + shown_text(series->label_header) + "'";
    text += '\n';
  }
  text += "Baseline: ";
  if (request.baseline_inputs.empty()) text += "design inputs";
  for (std::size_t i = 0; i < request.baseline_inputs.size(); ++i)
    text += (i ? ", " : "") + setting_text(*request.baseline_inputs[i].input, request.baseline_inputs[i].value);
  text += "; gross MWE " + trimmed(format_using(baseline_mask, start.baseline_mwe.value()));
  if (start.bp_alarm == 3) text += " (tripped)";
  if (start.not_converged == 1) text += " (its solution did not converge)";
  if (request.has_changes()) {
    text += "\nChange: ";
    for (std::size_t i = 0; i < request.changes.size(); ++i) {
      if (i) text += ", ";
      text += change_text(request.changes[i]);
    }
    const bool is_any_keyed = std::any_of(request.changes.begin(), request.changes.end(),
                                          [](const InputChange& c) { return c.input->has_keys && !c.is_set; });
    if (is_any_keyed) text += " (held within the key limits)";
  }
  for (std::size_t i = 0; i < request.fits.size(); ++i) {
    const InputFit& fit = request.fits[i];
    text += i && fit_lines == FitLines::joined ? ", " : "\nFitted: ";
    text += fit.input->name;
    text += " from ";
    text += shortest_single(fit.low);
    text += " to ";
    text += shortest_single(fit.high);
    text += " where ";
    text += result_figures[fit.figure].name;
    if (fit.target) {
      text += " = ";
      text += shortest_single(*fit.target);
    } else {
      text += " meets its column";
    }
    text += " within ";
    text += shortest_decimal(fit.tolerance);
    if (fit.uncertainty) {
      text += ", its reading +/- ";
      text += shortest_decimal(*fit.uncertainty);
    }
  }
  text += "\nFixed inputs: ";
  bool is_first = true;
  for (const OperatorInput& input : operator_inputs()) {
    const bool is_fitted = std::any_of(request.fits.begin(), request.fits.end(),
                                       [&](const InputFit& fit) { return fit.input == &input; });
    if (is_fitted) continue;
    bool is_swept = std::any_of(request.sweeps.begin(), request.sweeps.end(),
                                [&](const SweepRange& s) { return s.input == &input; });
    bool is_in_series = series && std::find(series->inputs.begin(), series->inputs.end(), &input) != series->inputs.end();
    if (is_swept || is_in_series) continue;
    text += (is_first ? "" : ", ") + setting_text(input, (start.*input.field).value());
    is_first = false;
  }
  if (is_first) text += "none";
  return text + "\n\n";
}

}  // namespace corvale
