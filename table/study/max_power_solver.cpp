/*
 * Solves a point at the power its search finds and reports what the limits cost. solve stores the
 * PowerSearch among the point's results, and the columns, status, chart strip and totals all look
 * it up there, taking a point without one as having nothing to show. The totals go through
 * add_costs, which adds a row's costs for plain sums and both adds and subtracts them for the
 * differences between a given and a changed case.
 */
#include "table/study/max_power_solver.h"

#include "model/figures.h"
#include "table/common/result_places.h"
#include "table/common/status_words.h"

namespace corvale {
namespace {

// A constexpr reference, so the name is looked up at compile time and solve can pass the input's
// address.
constexpr const OperatorInput& power_input = operator_input_named("power_level");

// The search a case's row was solved by, or null.
const PowerSearch* search_of(const TableLine& line) { return line.given.results.find<PowerSearch>(); }

std::vector<TableColumn> max_power_columns() {
  std::vector<TableColumn> columns;
  const Figure& power = figure_named("power_level");
  columns.push_back(figure_column("max_power_level", "Max power", power.mask,
                                  [](const TableLine& line) -> std::optional<float> {
                                    const PowerSearch* found = search_of(line);
                                    if (!found) return std::nullopt;
                                    return found->max_power_level;
                                  },
                                  power.unit));
  // Text, as wide as its widest field.
  columns.push_back(text_column("binding_limit", "Binding", 7, [](const TableLine& line, bool) {
    const PowerSearch* found = search_of(line);
    return found ? binding_text(*found) : std::string();
  }));
  const Figure& gross = result_figures[gross_mwe_place];
  columns.push_back(figure_column("lost_mwe", "Lost MWE", gross.mask,
                                  [](const TableLine& line) -> std::optional<float> {
                                    // The field is empty without a search, and also where lost_mwe
                                    // itself has no answer.
                                    const PowerSearch* found = search_of(line);
                                    if (!found) return std::nullopt;
                                    return lost_mwe(line.given.row, *found);
                                  },
                                  gross.unit));
  for (TableColumn& column : columns) {
    // The binding limit is text and cannot be charted, so only the power and the lost output are
    // marked.
    column.is_chart_figure = column.form != FieldForm::text;
    column.has_changed_counterpart = true;
  }
  return columns;
}

// What the limits cost: the hours derated and of shutdown, the output lost
// and its value, the hours of a loss unknown and those each limit binds.
constexpr SolverTotal cost_fields[] = {
    {"hours_derated"},    {"hours_limits_not_met"}, {"mwh_lost_to_limits"}, {"value_lost_usd"},
    {"hours_loss_unknown"}, {"hours_bound_bp"},     {"hours_bound_rise"},   {"hours_bound_outlet"},
};
// Places in cost_fields, which add_costs uses as indices: both lists must keep the same order.
enum CostPlace { derated, limits_not_met, mwh_lost, value_lost, loss_unknown, bound_bp, bound_rise, bound_outlet };

// A row's costs with `sign` 1 or -1; its loss only when `has_loss`.
void add_costs(std::span<double> t, const TableRow& row, const PowerSearch& power, double hours, double sign,
               bool has_loss) {
  const auto hours_if = [&](bool holds) { return holds ? sign * hours : 0.0; };
  t[derated] += hours_if(power.is_derated());
  t[limits_not_met] += hours_if(power.is_limits_not_met);
  // A loss of 10 MWE over 24 hours at a price of 30 adds 240 to mwh_lost and 7200 to value_lost;
  // with sign -1 the same amounts are taken away.
  const std::optional<float> lost = lost_mwe(row, power);
  if (lost && has_loss) {
    t[mwh_lost] += sign * (static_cast<double>(*lost) * hours);
    t[value_lost] += sign * (static_cast<double>(*lost) * power.price_per_mwh * hours);
  }
  // Depends on this row's loss alone, not on has_loss: when only one case's loss is known, the
  // other's hours still count here though no output is added.
  t[loss_unknown] += hours_if(!lost);
  // Binding can be set on a row that is neither derated nor a shutdown, and such a row adds
  // nothing below. A row bound by two limits adds its hours to both, so the three sums may exceed
  // the hours derated.
  const bool is_bound = power.is_derated() || power.is_limits_not_met;
  t[bound_bp] += hours_if(is_bound && (power.binding & breaks_backpressure));
  t[bound_rise] += hours_if(is_bound && (power.binding & breaks_rise));
  t[bound_outlet] += hours_if(is_bound && (power.binding & breaks_outlet));
}

class CostTotals final : public SolverTotals {
 public:
  std::span<const SolverTotal> fields() const override { return cost_fields; }
  bool add(std::span<double> values, const SolvedPoint& point, RowCount count, double hours) const override {
    // False means the point has no search. One with a search returns true even when its row is not
    // counted and nothing is added.
    const PowerSearch* power = point.results.find<PowerSearch>();
    if (!power) return false;
    if (count == RowCount::counted) add_costs(values, point.row, *power, hours, 1, true);
    return true;
  }
  void add_change(std::span<double> values, const SolvedPoint& given, const SolvedPoint& changed,
                  double hours) const override {
    const PowerSearch* given_power = given.results.find<PowerSearch>();
    const PowerSearch* changed_power = changed.results.find<PowerSearch>();
    // A loss known in one case only would count as a change what no change made.
    const bool has_loss = given_power && changed_power && lost_mwe(given.row, *given_power) &&
                          lost_mwe(changed.row, *changed_power);
    // Changed less given: 24 hours derated in both cases come to 24 - 24 = 0. Each side is added
    // on its own, so a search present in one case only still counts its hours.
    if (changed_power) add_costs(values, changed.row, *changed_power, hours, 1, has_loss);
    if (given_power) add_costs(values, given.row, *given_power, hours, -1, has_loss);
  }
};

const CostTotals cost_totals;

}  // namespace

void MaxPowerSolver::declare(TableLayout& layout) const {
  // Taken before the columns are pushed, so that parse_masks is given the place of the first new
  // one.
  const std::size_t first = layout.columns.size();
  for (TableColumn& column : max_power_columns()) layout.columns.push_back(std::move(column));
  parse_masks(layout, first);
  layout.statuses.push_back({{}, [](const SolvedPoint& point) -> std::string_view {
                               const PowerSearch* found = point.results.find<PowerSearch>();
                               return found && found->is_limits_not_met ? limits_not_met_status : std::string_view();
                             }});
  layout.strip = ChartStrip{true, searcher_.limits(), [](const SolvedPoint& point) -> unsigned {
                              const PowerSearch* found = point.results.find<PowerSearch>();
                              return found ? found->binding : 0u;
                            }};
  layout.captions.push_back({", at the highest power within the limits",
                             {"Limits: " + power_limits_text(searcher_.limits())}});
}

const SolverTotals* MaxPowerSolver::totals() const { return &cost_totals; }

void MaxPowerSolver::solve(const StudyPoint& point, SolvedPoint& solved) const {
  const PowerSearch found = searcher_.find(point.inputs);
  // The row at the power found: the point's inputs, then the power over them.
  PointInputs inputs;
  inputs.append(point.inputs);
  inputs.append(InputSetting{&power_input, found.max_power_level});
  solved.row = solve_point(searcher_.start(), inputs.settings());
  // Must follow solve_point, whose result replaces the whole row.
  note_search(solved.row, found);
  solved.results.set(found);
}

std::vector<std::string> max_power_chart_figures() {
  std::vector<std::string> names;
  // Built from the same columns that declare adds, so the names cannot drift from the table's; no
  // solver is needed to ask for them.
  for (const TableColumn& column : max_power_columns())
    if (column.is_chart_figure) names.push_back(column.csv_name);
  return names;
}

}  // namespace corvale
