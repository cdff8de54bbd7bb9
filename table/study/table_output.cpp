/*
 * Builds the columns of a table and turns solved lines into its CSV and text fields. Each column
 * is tagged with a source, and column_value and text_of choose by that tag what to read from the
 * line. table_layout makes the basic columns; the add functions then append the changed case and
 * the highest power, or insert fitted inputs among the point's own. resolve_plot_figures stores
 * positions in the finished list, so it belongs after them. Both output forms ask text_of first
 * and column_value second, while table_preamble writes the lines that stand above a text table.
 */
#include "table/study/table_output.h"

#include "table/series/series_reader.h"
#include "table/study/input_fit.h"
#include "table/study/plant_preamble.h"

#include <algorithm>

#include "services/field_format.h"
#include "services/nearest_name.h"
#include "table/study/power_search.h"
#include "table/common/result_places.h"
#include "table/common/shown_text.h"

namespace corvale {
namespace {

// The baseline is a gross output, printed as the screen prints one.
constexpr std::string_view baseline_mask = figure_named("gross_mwe").mask;

// Dollars and cents per day per unit of the input; not a screen figure.
constexpr std::string_view marginal_mask = "########,.##";
// Hours of a series row, to the second's hundredth part of an hour.
constexpr std::string_view hours_mask = "#####,.##";

// The wider of the heading and a zero formatted through the mask, so that neither is cut.
int text_width(std::string_view heading, std::string_view mask) {
  return static_cast<int>(std::max(heading.size(), format_using(mask, 0).size()));
}

// Declared ahead because text_of calls it before its definition; the separate unnamed namespaces
// of one source file are the same namespace.
std::string grouped_hours(double hours);

// An input's screen mask with at least `decimals` fraction digits.
std::string input_mask(const OperatorInput& input, int decimals) {
  // For example, a mask "##.##" with 4 decimals gains two digits and becomes "##.####", while with
  // 1 decimal it is returned unchanged. The early return also keeps the count of added digits
  // above zero.
  std::string mask(input.mask);
  int shown = parse_mask(mask).frac_positions;
  if (decimals <= shown) return mask;
  if (shown == 0) mask += '.';
  return mask + std::string(static_cast<std::size_t>(decimals - shown), '#');
}

TableColumn figure_column(std::size_t figure) {
  const Figure& f = result_figures[figure];
  // The -1 fills the input index, which column_value does not read for a result; it reads the
  // figure's place instead.
  TableColumn column{TableColumn::Source::result, -1, figure, std::string(f.name), std::string(f.heading),
                     std::string(f.mask), text_width(f.heading, f.mask)};
  column.unit = f.unit;
  return column;
}

// The result columns whose figures are, or are not, the model's own.
void add_figure_columns(TableLayout& layout, bool is_model_value) {
  // The two calls in table_layout, with false and then true, split the figures into two groups
  // that share none and leave none out.
  for (std::size_t i = 0; i < result_figure_count; ++i)
    if (result_figures[i].is_model_value == is_model_value) layout.columns.push_back(figure_column(i));
}

// The difference of the output or its value between the changed case and
// the row as the totals' differences count it (nothing in a shutdown), as a
// single; none when either case adds nothing to the totals.
std::optional<float> change_of(const TableLine& line, std::size_t place) {
  if (!line.changed) return std::nullopt;
  // counted_output decides what each case adds to the totals, so this column follows the same rule
  // as the totals' differences.
  const std::optional<float> given = counted_output(line.row, place);
  const std::optional<float> changed = counted_output(*line.changed, place);
  if (!given || !changed) return std::nullopt;
  Single change;
  // The subtraction is done in Extended and rounded once, on assignment to the Single. The sign is
  // changed less given: 998 given and 1000.5 changed make 2.5.
  change = Extended(*changed) - Extended(*given);
  return change.value();
}

}  // namespace

std::optional<float> column_value(const TableColumn& c, const TableLine& line) {
  // This test has to come first, because the next line dereferences the changed case for such a
  // column.
  if (c.is_of_changed && !line.changed) return std::nullopt;
  const TableRow& row = c.is_of_changed ? *line.changed : line.row;
  switch (c.source) {
    case TableColumn::Source::changed_input:
      // None where the point has no changed case (its fit unmet, or a
      // fitted input changed beyond its limits).
      if (static_cast<std::size_t>(c.input_index) >= line.changed_inputs.size()) return std::nullopt;
      return line.changed_inputs[static_cast<std::size_t>(c.input_index)].value;
    // The index is not checked here, unlike the changed inputs above: a line must bring one input
    // for each point_input column, in the columns' order.
    case TableColumn::Source::point_input: return line.inputs[static_cast<std::size_t>(c.input_index)].value;
    case TableColumn::Source::marginal: return row.marginal_per_unit;
    case TableColumn::Source::result:
      if (row.status == PointStatus::unable_to_compute) return std::nullopt;
      return row.figures[c.figure];
    case TableColumn::Source::changed_gross_mwe:
      // This source reads line.changed itself, not through row, because add_changed_columns leaves
      // is_of_changed false on its columns. The same holds for the two differences below, which
      // need both cases at once.
      if (!line.changed || line.changed->status == PointStatus::unable_to_compute) return std::nullopt;
      return line.changed->figures[gross_mwe_place];
    case TableColumn::Source::delta_gross_mwe: return change_of(line, gross_mwe_place);
    case TableColumn::Source::delta_value_per_day: return change_of(line, value_per_day_place);
    case TableColumn::Source::max_power_level:
      // A row without a power search has nothing to show here, and its field stays empty.
      if (!row.power) return std::nullopt;
      return row.power->max_power_level;
    case TableColumn::Source::lost_mwe: return lost_mwe(row);
    case TableColumn::Source::fitted_input:
    case TableColumn::Source::residual:
    case TableColumn::Source::fit_low:
    case TableColumn::Source::fit_high: {
      // An unmet fit shows none of its numbers. For a met one, input_index is the fit's place in
      // the request, which picks the matching entry in the values, the residuals and the two edges
      // alike.
      if (!row.fit || !row.fit->is_met()) return std::nullopt;
      const std::size_t k = static_cast<std::size_t>(c.input_index);
      if (c.source == TableColumn::Source::fitted_input) return row.fit->values[k];
      if (c.source == TableColumn::Source::residual) return row.fit->residuals[k];
      if (c.source == TableColumn::Source::fit_low) return row.fit->lows[k];
      return row.fit->highs[k];
    }
    case TableColumn::Source::label:
    case TableColumn::Source::binding_limit:
    case TableColumn::Source::hours: return std::nullopt;  // not singles
  }
  // Each case above returns, so this line is reached only by a source that none of them names.
  return std::nullopt;
}

namespace {

// A field that is no single: the label, the hours, or the binding limit.
std::optional<std::string> text_of(const TableColumn& c, const TableLine& line, bool is_csv) {
  // A missing case or power search gives an empty string, not none. The field then counts as
  // written, and the caller does not go on to column_value.
  if (c.source == TableColumn::Source::binding_limit) {
    const TableRow* row = c.is_of_changed ? line.changed : &line.row;
    if (!row || !row->power) return std::string();
    return binding_text(*row->power);
  }
  if (c.source == TableColumn::Source::label) return is_csv ? csv_field(line.label) : std::string(line.label);
  if (c.source == TableColumn::Source::hours)
    return is_csv ? shortest_decimal(line.hours) : grouped_hours(line.hours);
  // None tells the caller that the column is a single, to be read with column_value.
  return std::nullopt;
}


// Hours with two decimals and thousands grouped: "8,760.00".
std::string grouped_hours(double hours) { return grouped_fixed(hours, 2); }

TableColumn plain_column(TableColumn::Source source, std::string csv_name, std::string heading, std::string_view mask) {
  // The width needs a line of its own: a braced list is evaluated from left to right, so inside it
  // the heading would already have been moved from.
  int width = text_width(heading, mask);
  return {source, -1, 0, std::move(csv_name), std::move(heading), std::string(mask), width};
}

std::string trimmed(std::string text) {
  // Drops the padding the mask puts before a number. If the text is all spaces, the search finds
  // nothing and the erase empties the string.
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// An input by name and value, the value in the shortest decimal form that
// reads back as the same single: a mask would hide a recirculation
// fraction of 0.00001 as 0.00.
std::string setting_text(const OperatorInput& input, float value) {
  return std::string(input.name) + " " + shortest_single(value);
}

// The masks of the columns from `first` on parsed once, for every row (a
// label has no mask).
void parse_masks(TableLayout& layout, std::size_t first) {
  for (std::size_t i = first; i < layout.columns.size(); ++i)
    if (!layout.columns[i].mask.empty()) layout.columns[i].field = parse_mask(layout.columns[i].mask);
}

}  // namespace

bool is_input_column(const TableColumn& c) {
  using Source = TableColumn::Source;
  // A residual is left out although it belongs to a fit: it is measured in its figure, not in the
  // input, so it is written as a figure is.
  return c.source == Source::point_input || c.source == Source::changed_input || c.source == Source::fitted_input ||
         c.source == Source::fit_low || c.source == Source::fit_high;
}

TableLayout table_layout(const TableRequest& request, const Series* series) {
  TableLayout layout;
  layout.is_csv = request.is_csv;
  if (series) {
    if (series->has_label)
      layout.columns.push_back({TableColumn::Source::label, -1, 0, series->label_header, series->label_header, {},
                                static_cast<int>(series->label_header.size())});
    // The position i is kept as the column's input index, so a line's inputs must follow the order
    // of series->inputs.
    for (std::size_t i = 0; i < series->inputs.size(); ++i) {
      const OperatorInput& input = *series->inputs[i];
      layout.columns.push_back({TableColumn::Source::point_input, static_cast<int>(i), 0, std::string(input.name),
                                std::string(input.name), std::string(input.mask), text_width(input.name, input.mask)});
    }
    if (series->has_hours)
      layout.columns.push_back(plain_column(TableColumn::Source::hours, std::string(series_hours_column),
                                            std::string(series_hours_column), hours_mask));
  }
  for (std::size_t i = 0; i < request.sweeps.size(); ++i) {
    const SweepRange& sweep = request.sweeps[i];
    // The screen's mask may show fewer decimals than were typed for the sweep; widening it keeps
    // neighbouring points apart in the text table.
    std::string mask = input_mask(*sweep.input, sweep.decimals_typed);
    layout.columns.push_back({TableColumn::Source::point_input, static_cast<int>(i), 0,
                              std::string(sweep.input->name), std::string(sweep.input->name), mask,
                              text_width(sweep.input->name, mask)});
  }
  add_figure_columns(layout, false);
  // The marginal is per unit of the innermost sweep, the last in the list. The test also guards
  // back(), which is undefined on an empty vector.
  if (!request.sweeps.empty()) {
    const OperatorInput& inner = *request.sweeps.back().input;
    layout.columns.push_back(plain_column(TableColumn::Source::marginal, "marginal_per_" + std::string(inner.name),
                                          "$/day per " + std::string(inner.unit), marginal_mask));
  }
  add_figure_columns(layout, true);
  // The masks are parsed last, when no more columns are added here; render_field depends on the
  // parsed field.
  parse_masks(layout, 0);
  return layout;
}

// Returns the first match. The pointer is good only until the list of columns changes.
const TableColumn* column_named(const TableLayout& layout, std::string_view csv_name) {
  for (const TableColumn& c : layout.columns)
    if (c.csv_name == csv_name) return &c;
  return nullptr;
}

bool is_chart_figure(const TableColumn& column) {
  using Source = TableColumn::Source;
  // A changed case's column is refused whatever its source. Of the rest, inputs, marginal,
  // differences, band edges and text columns are no chart figures either.
  if (column.is_of_changed) return false;
  return column.source == Source::result || column.source == Source::max_power_level ||
         column.source == Source::lost_mwe || column.source == Source::fitted_input ||
         column.source == Source::residual;
}

bool is_fit_column(const TableColumn& column) {
  using Source = TableColumn::Source;
  // Takes in the band's edges, which is_chart_figure does not.
  return column.source == Source::fitted_input || column.source == Source::residual ||
         column.source == Source::fit_low || column.source == Source::fit_high;
}

void resolve_plot_figures(TableRequest& request, const TableLayout& layout) {
  if (!request.has_plot()) return;
  std::vector<std::string> names = request.plot_figure_names;
  // With no names given, the chart draws gross output and gain or loss.
  if (names.empty())
    names = {std::string(result_figures[gross_mwe_place].name), std::string(result_figures[gain_loss_place].name)};
  // Cleared first, so that resolving the same request again does not append to the earlier
  // positions.
  request.plot_figures.clear();
  for (const std::string& name : names) {
    const TableColumn* column = column_named(layout, name);
    if (column && is_chart_figure(*column)) {
      // The position is the distance from the start of the contiguous list. A column inserted
      // before it later would make it point at the wrong one.
      request.plot_figures.push_back(static_cast<std::size_t>(column - layout.columns.data()));
      continue;
    }
    std::string message = request.plot_figures_arg;
    message += ": '";
    message += name;
    // The highest power's figures, named by the one function that adds them.
    TableLayout max_power;
    // A scratch layout filled only to be searched, so that the names are not listed a second time
    // here. Asking for lost_mwe without its column thus ends in "needs --max-power", while
    // binding_limit, being text, falls through to the general message.
    add_max_power_columns(max_power, false);
    const TableColumn* max_power_column = column_named(max_power, name);
    if (!column && max_power_column && is_chart_figure(*max_power_column)) {
      message += "' needs --max-power";
      throw TableUsageError(message);
    }
    // Only columns that can be drawn are offered, both for the nearest name and in the list. The
    // views refer to names held by the layout, which does not change meanwhile.
    std::vector<std::string_view> known;
    std::string listed;
    for (const TableColumn& c : layout.columns) {
      if (!is_chart_figure(c)) continue;
      known.push_back(c.csv_name);
      if (!listed.empty()) listed += ", ";
      listed += c.csv_name;
    }
    message += "' is no figure of the table";
    message += nearest_or(name, known, " (the figures are " + listed + ")");
    throw TableUsageError(message);
  }
}

void add_changed_columns(TableLayout& layout, std::span<const InputChange> changes) {
  // Remembers where the new columns begin, so that only their masks are parsed at the end.
  const std::size_t first = layout.columns.size();
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const OperatorInput& input = *changes[i].input;
    std::string heading = "Chg " + std::string(input.name);
    // The input index here is the change's place in the request, not the input's place in the
    // point; column_value uses it on line.changed_inputs.
    layout.columns.push_back({TableColumn::Source::changed_input, static_cast<int>(i), 0,
                              "changed_" + std::string(input.name), heading, std::string(input.mask),
                              text_width(heading, input.mask)});
  }
  layout.columns.push_back(plain_column(TableColumn::Source::changed_gross_mwe, "changed_gross_mwe", "Chg MWE",
                                        result_figures[gross_mwe_place].mask));
  layout.columns.push_back(plain_column(TableColumn::Source::delta_gross_mwe, "delta_gross_mwe", "dMWE",
                                        result_figures[gross_mwe_place].mask));
  layout.columns.push_back(plain_column(TableColumn::Source::delta_value_per_day, "delta_value_per_day", "d$/day",
                                        result_figures[gain_loss_place].mask));
  // Makes the header and each CSV line end in a second status; setting it here keeps it in step
  // with the columns it belongs to.
  layout.has_changed_status = true;
  parse_masks(layout, first);
}

void add_max_power_columns(TableLayout& layout, bool is_of_changed) {
  const std::size_t first = layout.columns.size();
  layout.columns.push_back(plain_column(TableColumn::Source::max_power_level, "max_power_level", "Max power",
                                        figure_named("power_level").mask));
  // Text, as wide as its widest field.
  layout.columns.push_back({TableColumn::Source::binding_limit, -1, 0, "binding_limit", "Binding", {}, 7});
  layout.columns.push_back(plain_column(TableColumn::Source::lost_mwe, "lost_mwe", "Lost MWE",
                                        result_figures[gross_mwe_place].mask));
  // The units are set by position: the level was pushed first and the lost output last. A column
  // added at either end would need these two lines changed.
  layout.columns[first].unit = figure_named("power_level").unit;
  layout.columns.back().unit = result_figures[gross_mwe_place].unit;
  // The flag makes column_value and text_of read the changed case instead of the row, for all of
  // the columns just added.
  for (std::size_t i = first; i < layout.columns.size(); ++i) layout.columns[i].is_of_changed = is_of_changed;
  parse_masks(layout, first);
}

void add_fit_columns(TableLayout& layout, std::span<const InputFit> fits) {
  // The fitted inputs stand with the point's own inputs, before the figures.
  std::size_t at = 0;
  while (at < layout.columns.size() && layout.columns[at].is_row_input()) ++at;
  // The two groups go to different places: the inputs at the position found above, the residuals
  // and band edges at the end of the list.
  std::vector<TableColumn> inputs, after;
  for (std::size_t k = 0; k < fits.size(); ++k) {
    const OperatorInput& input = *fits[k].input;
    const std::string name(input.name);
    // The index k is the fit's place among the fits, under which the solved row keeps its value,
    // residual and edges.
    inputs.push_back({TableColumn::Source::fitted_input, static_cast<int>(k), 0, name, name, std::string(input.mask),
                      text_width(name, input.mask)});
    inputs.back().unit = input.unit;
    const Figure& figure = result_figures[fits[k].figure];
    // For example, a fit to gross_mwe gives a column gross_mwe_residual, with the figure's heading
    // followed by " res".
    std::string residual_name(figure.name);
    residual_name += "_residual";
    std::string residual_heading(figure.heading);
    residual_heading += " res";
    after.push_back({TableColumn::Source::residual, static_cast<int>(k), 0, residual_name, residual_heading,
                     std::string(figure.mask), text_width(residual_heading, figure.mask)});
    after.back().unit = figure.unit;
    // Only a fit with an uncertainty has a band, so a fit without one adds just its input and its
    // residual.
    if (!fits[k].uncertainty) continue;
    for (const auto& [source, suffix] : {std::pair{TableColumn::Source::fit_low, "_low"}, std::pair{TableColumn::Source::fit_high, "_high"}}) {
      std::string band = name;
      band += suffix;
      after.push_back({source, static_cast<int>(k), 0, band, band, std::string(input.mask), text_width(band, input.mask)});
    }
  }
  // Inserting here moves all later columns along, so positions and pointers taken before this call
  // no longer hold.
  layout.columns.insert(layout.columns.begin() + static_cast<std::ptrdiff_t>(at), inputs.begin(), inputs.end());
  layout.columns.insert(layout.columns.end(), after.begin(), after.end());
  // Parsing starts from the beginning because the new inputs stand in the middle. Parsing an older
  // column's mask again gives the same field.
  parse_masks(layout, 0);
}

// Takes the column by value, so the one it was copied from is left as it is. No mask is parsed
// here: the copy keeps the field it arrives with.
void add_changed_counterpart(TableLayout& layout, TableColumn column) {
  column.is_of_changed = true;
  column.csv_name.insert(0, "changed_");
  column.heading.insert(0, "Chg ");
  // The longer heading may outgrow the old width: a 7-character heading in a column 8 wide becomes
  // 11 characters, and so does the width.
  column.width = std::max(column.width, static_cast<int>(column.heading.size()));
  layout.columns.push_back(std::move(column));
}

std::string change_text(const InputChange& change) {
  std::string text(change.input->name);
  // For a set input, delta holds the new value itself, not a difference: "set to 85". Otherwise a
  // negative number brings its own sign, so -2 gives " -2" and 1.5 gives " +1.5".
  if (change.is_set)
    text += " set to ";
  else
    text += change.delta < 0 ? " " : " +";
  text += shortest_single(change.delta);
  return text;
}

std::string table_preamble(const TableRequest& request, const PlantState& start, const Series* series,
                           FitLines fit_lines) {
  // CSV gets no preamble, so its first line is the header row.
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
  // Trimmed because the mask pads the number to a fixed width, which would leave a gap in the
  // sentence.
  text += "; gross MWE " + trimmed(format_using(baseline_mask, start.baseline_mwe.value()));
  if (start.bp_alarm == 3) text += " (tripped)";
  if (start.not_converged == 1) text += " (its solution did not converge)";
  if (request.has_changes()) {
    text += "\nChange: ";
    for (std::size_t i = 0; i < request.changes.size(); ++i) {
      if (i) text += ", ";
      text += change_text(request.changes[i]);
    }
    // The note appears when at least one change is a step on an input that has keys. Inputs that
    // are set to a value do not bring it on.
    const bool is_any_keyed = std::any_of(request.changes.begin(), request.changes.end(),
                                          [](const InputChange& c) { return c.input->has_keys && !c.is_set; });
    if (is_any_keyed) text += " (held within the key limits)";
  }
  for (std::size_t i = 0; i < request.fits.size(); ++i) {
    const InputFit& fit = request.fits[i];
    // The first fit starts a new line in either form. Later ones follow after a comma when joined,
    // and otherwise each gets its own "Fitted:" line.
    text += i && fit_lines == FitLines::joined ? ", " : "\nFitted: ";
    text += fit.input->name;
    text += " from ";
    text += shortest_single(fit.low);
    text += " to ";
    text += shortest_single(fit.high);
    text += " where ";
    text += result_figures[fit.figure].name;
    // Without a target of its own, the fit is said to meet a column, so no number can be printed
    // here.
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
    // Inputs are matched by address, not by name, so the fits, the sweeps and the series must
    // point at the very entries that operator_inputs() returns.
    const bool is_fitted = std::any_of(request.fits.begin(), request.fits.end(),
                                       [&](const InputFit& fit) { return fit.input == &input; });
    if (is_fitted) continue;
    bool is_swept = std::any_of(request.sweeps.begin(), request.sweeps.end(),
                                [&](const SweepRange& s) { return s.input == &input; });
    // The pointer is tested first because a table without a series passes null.
    bool is_in_series = series && std::find(series->inputs.begin(), series->inputs.end(), &input) != series->inputs.end();
    if (is_swept || is_in_series) continue;
    // The field is a pointer to member, so this reads the input's value from the starting state.
    // An input that varies from row to row was skipped above, as one value could not stand for it.
    text += (is_first ? "" : ", ") + setting_text(input, (start.*input.field).value());
    is_first = false;
  }
  // Still true only if every input is fitted, swept or given by the series.
  if (is_first) text += "none";
  return text + "\n\n";
}

std::string csv_heading(const TableLayout& layout) {
  std::string line;
  // Each name can take a comma after it because the status always follows, even when the layout
  // has no columns.
  for (const TableColumn& c : layout.columns) line += csv_field(c.csv_name) + ",";
  line += "status";
  if (layout.has_changed_status) line += ",changed_status";
  return line + "\n";
}

std::string text_field(const TableColumn& c, const TableLine& line) {
  // A returned empty string still counts as the field, so a missing binding limit prints as blank.
  if (std::optional<std::string> text = text_of(c, line, false)) return *text;
  std::optional<float> value = column_value(c, line);
  return value ? render_field(c.field, *value) : std::string();
}

// One field for each column, in the same order, so a caller can pair them by position. The
// statuses are not among them.
std::vector<std::string> text_fields(const TableLayout& layout, const TableLine& line) {
  std::vector<std::string> fields;
  for (const TableColumn& c : layout.columns) fields.push_back(text_field(c, line));
  return fields;
}

std::string row_status(const TableRow& row) {
  std::string status;
  // Joins the conditions with "; " and puts no separator before the first.
  auto add = [&status](std::string_view condition) {
    if (!status.empty()) status += "; ";
    status += condition;
  };
  // An unmet fit stands instead of all other conditions, so it is tested before anything is read
  // from the figures.
  if (!row.is_fit_met()) {
    add(fit_status_text(*row.fit));
    return status;
  }
  // Returns before the alarm level below is read, since a row that could not be computed has no
  // figures to judge by. Limits that were not met are still reported.
  if (row.status == PointStatus::unable_to_compute) {
    add(unable_to_compute_text);
    if (row.power && row.power->is_limits_not_met) add(limits_not_met_status);
    return status;
  }
  if (row.status == PointStatus::not_converged) add(not_converged_status);
  // The level is a small whole number, which a single holds exactly, so comparing it for equality
  // is sound.
  if (row.figures[bp_alarm_place] == 3) add(tripped_status);
  if (row.is_beyond_fit) add(beyond_fit_status);
  if (row.power && row.power->is_limits_not_met) add(limits_not_met_status);
  return status;
}

std::string csv_line(const TableLayout& layout, const TableLine& line) {
  std::string text;
  bool is_first = true;
  for (const TableColumn& c : layout.columns) {
    // The comma goes before each field but the first, whether or not the field has a value, so an
    // empty one keeps its place.
    if (!is_first) text += ',';
    if (std::optional<std::string> field = text_of(c, line, true)) {
      text += *field;
    } else if (std::optional<float> value = column_value(c, line)) {
      if (is_input_column(c))
        text += shortest_single(*value);
      else
        append_nine_digits(text, *value);  // straight into the line: the bulk of a CSV
    }
    is_first = false;
  }
  // With no columns at all, the line begins directly with the status, as the header does.
  if (!is_first) text += ',';
  text += row_status(line.row);
  if (layout.has_changed_status) {
    text += ',';
    // A point without a changed case leaves this field empty, yet the comma before it keeps the
    // count equal to the header's.
    if (line.changed) text += row_status(*line.changed);
  }
  text += '\n';
  return text;
}

std::string csv_field(std::string_view text) {
  // Most text needs no quotes and is returned as it is. A label such as a,"b" becomes "a,""b""":
  // one pair of quotes around it and each inner quote doubled.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char ch : text) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  return quoted + "\"";
}

}  // namespace corvale
