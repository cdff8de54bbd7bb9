/*
 * Solves each flown span twice, once with its inputs as flown and once at the highest power the
 * search finds for them, and adds both rows, weighted by the span's hours, to separate totals. The
 * score is then the flown MWh from rows within the limits as a percentage of the best MWh. A
 * second step turns the finished result into aligned text and solves nothing.
 */
#include "simulator/debrief.h"

#include <array>
#include <cstdio>

#include "model/figures.h"
#include "table/common/decimal_text.h"
#include "table/study/power_search.h"
#include "table/common/result_places.h"
#include "table/study/table_point.h"

namespace corvale {

namespace {

constexpr const OperatorInput& power_input = operator_input_named("power_level");

// Every input of the span, then room for the power over them.
using SpanInputs = std::array<InputSetting, input_count + 1>;

// Relies on `span.inputs` having the order of `operator_inputs()`. The last slot stays empty, with
// a null input pointer, until the caller fills it.
SpanInputs settings_of(const FlownSpan& span) {
  SpanInputs settings{};
  std::size_t i = 0;
  for (const OperatorInput& input : operator_inputs()) {
    settings[i] = {&input, span.inputs[i]};
    ++i;
  }
  return settings;
}

// As the highest-power search judges a pass, on the row's figures.
bool keeps_within_limits(const TableRow& row) {
  // Backpressure alarm level 1 still passes, level 2 does not; the other two alarms must be 0.
  return row.status == PointStatus::settled && row.figures[bp_alarm_place] <= 1 && row.figures[dt_alarm_place] == 0 &&
         row.figures[temp_alarm_place] == 0;
}

struct DebriefLine {
  const char* name;
  double StudyTotals::*value;
};

// The order here is the order printed.
constexpr DebriefLine made_lines[] = {
    {"hours", &StudyTotals::hours},
    {"mwh", &StudyTotals::mwh},
    {"value_usd", &StudyTotals::value_usd},
    {"hours_bp_1", &StudyTotals::hours_bp_1},
    {"hours_bp_2", &StudyTotals::hours_bp_2},
    {"hours_trip", &StudyTotals::hours_trip},
    {"hours_rise_limit", &StudyTotals::hours_rise_limit},
    {"hours_outlet_limit", &StudyTotals::hours_outlet_limit},
};

std::string line(const char* name, const std::string& value) {
  char text[128];
  std::snprintf(text, sizeof text, "%-26s%18s\n", name, value.c_str());
  return text;
}

}  // namespace

Debrief debrief_of(std::span<const FlownSpan> spans, const PlantData& plant) {
  Debrief d;
  TableRequest request;
  request.plant = plant;
  const PlantState start = table_start_state(request);
  SearchMemory memory;
  const PowerSearcher searcher(start, PowerLimits{}, memory);
  for (const FlownSpan& span : spans) {
    SpanInputs inputs = settings_of(span);
    // Leaves out the last slot, which is still empty here.
    const std::span<const InputSetting> given(inputs.data(), input_count);
    const TableRow row = solve_point(start, given);
    add_row(d.made, row, span.hours);
    if (keeps_within_limits(row)) d.mwh_within_limits += static_cast<double>(row.figures[gross_mwe_place]) * span.hours;
    // The changed case: full power over the span's inputs, then the power found over that.
    inputs[input_count] = {&power_input, 1.0f};
    const PowerSearch found = searcher.find(inputs);
    // The power is set twice in this list, by the span and in the last slot, so the case depends
    // on the later setting counting.
    SpanInputs at_found = settings_of(span);
    at_found[input_count] = {&power_input, found.max_power_level};
    TableRow best = solve_point(start, at_found);
    note_search(best, found);
    add_row(d.best, best, span.hours);
  }
  // With no spans or no best output the score stays empty, which also avoids dividing by zero; 450
  // of 500 MWh gives 90.
  if (d.best.mwh > 0) d.score_percent = 100 * d.mwh_within_limits / d.best.mwh;
  return d;
}

std::string debrief_text(const Debrief& d) {
  std::string text = "Debrief\n";
  for (const DebriefLine& l : made_lines) text += line(l.name, grouped_fixed(d.made.*l.value, 2));
  text += line("mwh_within_limits", grouped_fixed(d.mwh_within_limits, 2));
  text += line("best_mwh_within_limits", grouped_fixed(d.best.mwh, 2));
  // Stays "none" unless there is a score to overwrite it.
  char score[32] = "none";
  if (d.score_percent) std::snprintf(score, sizeof score, "%.1f %%", *d.score_percent);
  text += line("score", score);
  return text;
}

}  // namespace corvale
