/*
 * Builds the columns of a table, each carrying a function that reads its own field from a line, so
 * that whoever writes a line need not know where a figure comes from. table_layout joins the
 * columns of the series, the sweeps and the results, made by the small column makers, and parses
 * their masks once all are in place. resolve_plot_figures then turns the chart's names into
 * positions in layout.columns, so it has to run after the last column is inserted.
 */
#include "table/study/table_columns.h"

#include <algorithm>

#include "services/nearest_name.h"
#include "table/common/decimal_text.h"
#include "table/common/result_places.h"
#include "table/series/series_reader.h"
#include "table/study/table_csv.h"

namespace corvale {
namespace {

// Hours of a series row, to the second's hundredth part of an hour.
constexpr std::string_view hours_mask = "#####,.##";

// The mask's width is the length of a zero formatted through it, not the length of the mask's own
// text.
int text_width(std::string_view heading, std::string_view mask) {
  return static_cast<int>(std::max(heading.size(), format_using(mask, 0).size()));
}

// An input's screen mask with at least `decimals` fraction digits.
std::string input_mask(const OperatorInput& input, int decimals) {
  // With 3 decimals, a mask "###.#" shows 1 and gains two digits: "###.###". With 2 decimals, a
  // mask "###" shows none, so the point is added first: "###.##". A mask is never shortened.
  std::string mask(input.mask);
  int shown = parse_mask(mask).frac_positions;
  if (decimals <= shown) return mask;
  if (shown == 0) mask += '.';
  return mask + std::string(static_cast<std::size_t>(decimals - shown), '#');
}

// The point's input at `place` among its inputs.
TableColumn point_input_column(const OperatorInput& input, std::size_t place, const std::string& mask) {
  // The function indexes line.inputs without a bounds check, so a line must hold its inputs in the
  // order the columns were made: that of series->inputs or of request.sweeps. It captures the
  // place by value because it outlives the loop that supplied it.
  TableColumn column = input_column(std::string(input.name), std::string(input.name), mask,
                                    [place](const TableLine& line) -> std::optional<float> {
                                      return line.inputs[place].value;
                                    });
  column.is_row_input = true;
  return column;
}

// A figure of the row, at `figure` in result_figures.
TableColumn result_column(std::size_t figure) {
  const Figure& f = result_figures[figure];
  TableColumn column = figure_column(std::string(f.name), std::string(f.heading), f.mask,
                                     [figure](const TableLine& line) -> std::optional<float> {
                                       // A row that could not be computed has no figures to show,
                                       // so its field stays empty instead of printing what the
                                       // array holds.
                                       if (line.given.row.status == PointStatus::unable_to_compute) return std::nullopt;
                                       return line.given.row.figures[figure];
                                     },
                                     f.unit);
  // Without this flag resolve_plot_figures refuses the column's name.
  column.is_chart_figure = true;
  return column;
}

// The result columns whose figures are, or are not, the model's own.
void add_figure_columns(TableLayout& layout, bool is_model_value) {
  // Called once with false and once with true, this adds each figure exactly once, in the order of
  // result_figures within each group.
  for (std::size_t i = 0; i < result_figure_count; ++i)
    if (result_figures[i].is_model_value == is_model_value) layout.columns.push_back(result_column(i));
}

}  // namespace

TableColumn figure_column(std::string csv_name, std::string heading, std::string_view mask, ColumnValue value,
                          std::string_view unit) {
  TableColumn column;
  // The width is measured before the heading is moved away two lines below; afterwards its size
  // could not be relied on.
  column.width = text_width(heading, mask);
  column.csv_name = std::move(csv_name);
  column.heading = std::move(heading);
  column.mask = std::string(mask);
  column.unit = std::string(unit);
  column.value = std::move(value);
  return column;
}

TableColumn input_column(std::string csv_name, std::string heading, std::string_view mask, ColumnValue value,
                         std::string_view unit) {
  TableColumn column = figure_column(std::move(csv_name), std::move(heading), mask, std::move(value), unit);
  // The form alone sets an input apart from a figure: it makes is_input_column true, and so the
  // CSV field the shortest decimal.
  column.form = FieldForm::input;
  return column;
}

TableColumn text_column(std::string csv_name, std::string heading, int width, ColumnText text) {
  // Mask and value stay empty: parse_masks passes over the column and column_value returns none
  // for it, so its field comes from the text function alone.
  TableColumn column;
  column.csv_name = std::move(csv_name);
  column.heading = std::move(heading);
  column.width = width;
  column.form = FieldForm::text;
  column.text = std::move(text);
  return column;
}

void parse_masks(TableLayout& layout, std::size_t first) {
  for (std::size_t i = first; i < layout.columns.size(); ++i)
    if (!layout.columns[i].mask.empty()) layout.columns[i].field = parse_mask(layout.columns[i].mask);
}

std::optional<float> column_value(const TableColumn& column, const TableLine& line) {
  // An empty std::function throws when called, so a column without one returns here. The hours
  // have a mask but are a double, so they are turned away by form.
  if (!column.value || column.form == FieldForm::hours || column.form == FieldForm::text) return std::nullopt;
  return column.value(line);
}

TableLayout table_layout(const TableRequest& request, const Series* series) {
  TableLayout layout;
  layout.is_csv = request.is_csv;
  if (series) {
    if (series->has_label) {
      TableColumn label = text_column(series->label_header, series->label_header,
                                      static_cast<int>(series->label_header.size()),
                                      [](const TableLine& line, bool is_csv) {
                                        return is_csv ? csv_field(line.label) : std::string(line.label);
                                      });
      label.is_row_input = true;
      label.is_label = true;
      layout.columns.push_back(std::move(label));
    }
    for (std::size_t i = 0; i < series->inputs.size(); ++i)
      layout.columns.push_back(point_input_column(*series->inputs[i], i, std::string(series->inputs[i]->mask)));
    if (series->has_hours) {
      // Made as a text column because the hours are a double, which a ColumnValue would round to a
      // single. The mask and the form are set afterwards: 8760 hours read "8760" in CSV and
      // "8,760.00" in text.
      TableColumn hours = text_column(std::string(series_hours_column), std::string(series_hours_column),
                                      text_width(series_hours_column, hours_mask),
                                      [](const TableLine& line, bool is_csv) {
                                        return is_csv ? shortest_decimal(line.hours) : grouped_fixed(line.hours, 2);
                                      });
      hours.mask = std::string(hours_mask);
      hours.form = FieldForm::hours;
      hours.is_row_input = true;
      layout.columns.push_back(std::move(hours));
    }
  }
  for (std::size_t i = 0; i < request.sweeps.size(); ++i) {
    const SweepRange& sweep = request.sweeps[i];
    // The mask widens to the decimals typed, so that a sweep by 0.125 does not show neighbouring
    // points as the same number.
    layout.columns.push_back(point_input_column(*sweep.input, i, input_mask(*sweep.input, sweep.decimals_typed)));
  }
  add_figure_columns(layout, false);
  add_figure_columns(layout, true);
  parse_masks(layout, 0);
  return layout;
}

// The pointer leads into layout.columns and no longer holds once a column is added. Of two columns
// with one name, the first is found.
const TableColumn* column_named(const TableLayout& layout, std::string_view csv_name) {
  for (const TableColumn& c : layout.columns)
    if (c.csv_name == csv_name) return &c;
  return nullptr;
}

void resolve_plot_figures(TableRequest& request, const TableLayout& layout, std::span<const AbsentFigure> absent) {
  if (!request.has_plot()) return;
  std::vector<std::string> names = request.plot_figure_names;
  if (names.empty())
    names = {std::string(result_figures[gross_mwe_place].name), std::string(result_figures[gain_loss_place].name)};
  request.plot_figures.clear();
  for (const std::string& name : names) {
    const TableColumn* column = column_named(layout, name);
    if (column && column->is_chart_figure) {
      // The columns lie contiguously, so the difference of the pointers is the column's position.
      request.plot_figures.push_back(static_cast<std::size_t>(column - layout.columns.data()));
      continue;
    }
    std::string message = request.plot_figures_arg;
    message += ": '";
    message += name;
    // Only a name that no column has is looked up among the absent ones. A column that exists but
    // cannot be drawn gets the general message below.
    if (!column) {
      const auto is_named = [&](const AbsentFigure& figure) { return figure.csv_name == name; };
      const auto found = std::find_if(absent.begin(), absent.end(), is_named);
      if (found != absent.end()) {
        message += "' needs ";
        message += found->option;
        throw TableUsageError(message);
      }
    }
    // These views point into the layout's own names, which stay put until the message is built.
    std::vector<std::string_view> known;
    std::string listed;
    for (const TableColumn& c : layout.columns) {
      if (!c.is_chart_figure) continue;
      known.push_back(c.csv_name);
      if (!listed.empty()) listed += ", ";
      listed += c.csv_name;
    }
    message += "' is no figure of the table";
    message += nearest_or(name, known, " (the figures are " + listed + ")");
    throw TableUsageError(message);
  }
}

}  // namespace corvale
