/*
 * Lays the rows of a series file end to end on one axis of simulated seconds, then answers which
 * row holds at a time and writes that row's inputs into the plant state. While the reader checks
 * the file it hands each row to a sink, and the same check returns the list of inputs, so value i
 * of a row belongs to input i of the scenario.
 */
#include "simulator/scenario.h"

#include <algorithm>

#include "table/series/series_input.h"

namespace corvale {

namespace {

constexpr double seconds_per_hour = 3600;

// Keeps each checked row with its start.
class ScenarioRows final : public SeriesSink {
 public:
  explicit ScenarioRows(Scenario& scenario) : scenario_(scenario) {}
  void take_row(const Series&, const SeriesRow& row) override {
    const double length_s = row.hours * seconds_per_hour;
    // The length so far is this row's start, so it may grow only after the push: rows of 2 h and 3
    // h start at 0 and 7200, and the length ends at 18000.
    scenario_.rows.push_back({std::string(row.label), {row.values.begin(), row.values.end()}, scenario_.length_s, length_s});
    scenario_.length_s += length_s;
  }

 private:
  Scenario& scenario_;
};

struct InputWords {
  Single PlantState::*field;
  std::string_view words;
};

constexpr InputWords input_words_table[] = {
    {&PlantState::power_level, "reactor power"},
    {&PlantState::circ_gpm, "circulating flow"},
    {&PlantState::intake_temp_f, "intake temperature"},
    {&PlantState::cleanliness, "cleanliness"},
    {&PlantState::recirc_frac, "recirculation"},
    {&PlantState::hotwell_dev_f, "hotwell deviation"},
    {&PlantState::vacuum_loss_inhg, "air leak"},
    {&PlantState::price_per_mwh, "price"},
};

}  // namespace

Scenario read_scenario(const std::string& path, const PlantLimits& limits) {
  Scenario scenario;
  SeriesOptions options;
  options.limits = limits;
  SeriesInput input(path, options);
  ScenarioRows rows(scenario);
  scenario.inputs = input.check(&rows).inputs;
  return scenario;
}

// Needs at least one row. The search skips row 0, so a time before the start still gives row 0.
// With starts 0, 7200 and 10800, second 7200 finds the third row and returns 1: a row is in force
// from its very first second.
std::size_t row_at(const Scenario& scenario, double seconds) {
  // The first row that begins after `seconds`, less one.
  auto after = std::upper_bound(scenario.rows.begin() + 1, scenario.rows.end(), seconds,
                                [](double t, const ScenarioRow& row) { return t < row.start_s; });
  return static_cast<std::size_t>(after - scenario.rows.begin()) - 1;
}

bool sets_input(const Scenario& scenario, Single PlantState::*field) {
  return std::any_of(scenario.inputs.begin(), scenario.inputs.end(),
                     [field](const OperatorInput* input) { return input->field == field; });
}

void set_row_inputs(PlantState& s, const Scenario& scenario, std::size_t row) {
  for (std::size_t i = 0; i < scenario.inputs.size(); ++i) s.*scenario.inputs[i]->field = scenario.rows[row].values[i];
}

std::string_view input_words(const Single PlantState::*field) {
  for (const InputWords& w : input_words_table)
    if (w.field == field) return w.words;
  return "that input";
}

}  // namespace corvale
