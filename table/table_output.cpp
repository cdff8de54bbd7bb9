/*
 * Turns a table request into a list of columns, then renders the heading and each row from that
 * same list, as aligned text or CSV. table_layout must come first, and its result must go with
 * rows of the same request, because a column holds only indexes into a row's swept values and
 * figures. column_value looks those up for both forms and gives nothing where a row has no figure;
 * row_status supplies the last field.
 */
#include "table/table_output.h"

#include <algorithm>
#include <charconv>

#include "services/field_format.h"

namespace corvale {
namespace {

constexpr std::size_t bp_alarm_figure = result_index("bp_alarm");
// The baseline is a gross output, printed as the screen prints one.
constexpr std::string_view baseline_mask = figure_named("gross_mwe").mask;

// Dollars and cents per day per unit of the input; not a screen figure.
constexpr std::string_view marginal_mask = "########,.##";

constexpr std::string_view column_gap = "  ";

// Rendering 0 measures how wide the mask prints. A value that renders wider is not cut later, but
// pushes the rest of its line to the right.
int text_width(std::string_view heading, std::string_view mask) {
  return static_cast<int>(std::max(heading.size(), format_using(mask, 0).size()));
}

// An input's screen mask with at least `decimals` fraction digits.
std::string input_mask(const OperatorInput& input, int decimals) {
  // Digits are appended at the end, so the mask's fraction must come last: "##.##" with 4 decimals
  // becomes "##.####", and "###" with 1 becomes "###.#". Fewer decimals than the mask shows leave
  // it unchanged.
  std::string mask(input.mask);
  int shown = parse_mask(mask).frac_positions;
  if (decimals <= shown) return mask;
  if (shown == 0) mask += '.';
  return mask + std::string(static_cast<std::size_t>(decimals - shown), '#');
}

TableColumn figure_column(std::size_t figure) {
  const Figure& f = result_figures[figure];
  // The -1 marks the swept index as unused; `figure` indexes both result_figures and a row's
  // figures, which must keep the same order.
  return {TableColumn::Source::result, -1, figure, std::string(f.name), std::string(f.heading),
          std::string(f.mask), text_width(f.heading, f.mask)};
}

// The result columns whose figures are, or are not, the model's own.
void add_figure_columns(TableLayout& layout, bool is_model_value) {
  for (std::size_t i = 0; i < result_figure_count; ++i)
    if (result_figures[i].is_model_value == is_model_value) layout.columns.push_back(figure_column(i));
}

std::optional<float> column_value(const TableColumn& c, const TableRow& row) {
  switch (c.source) {
    case TableColumn::Source::swept_input: return row.swept_values[static_cast<std::size_t>(c.swept_index)];
    case TableColumn::Source::marginal: return row.marginal_per_unit;
    case TableColumn::Source::result:
      // The figures of a failed row are not read; its swept values are still returned above, so
      // the row can be identified.
      if (row.status == PointStatus::unable_to_compute) return std::nullopt;
      return row.figures[c.figure];
  }
  return std::nullopt;
}

// As printf's %.9g would write it (nine significant digits read back as
// the same single), without printf's cost.
std::string csv_number(float value) {
  char text[32];
  // Nine digits with sign, point and exponent take at most 15 characters, so the buffer suffices.
  // to_chars writes no terminator, hence the string built from the range. The single nearest 0.1
  // gives 0.100000001.
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9);
  return std::string(text, end);
}

void append_aligned(std::string& line, std::string_view field, int width, bool is_first) {
  if (!is_first) line += column_gap;
  if (static_cast<int>(field.size()) < width) line.append(static_cast<std::size_t>(width) - field.size(), ' ');
  line += field;
}

std::string trimmed(std::string text) {
  // In a text of blanks alone the search finds nothing, and the erase then empties it.
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// An input by name and value, the value in the shortest decimal form that
// reads back as the same single: a mask would hide a recirculation
// fraction of 0.00001 as 0.00.
std::string setting_text(const OperatorInput& input, float value) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return std::string(input.name) + " " + std::string(text, end);
}

}  // namespace

TableLayout table_layout(const TableRequest& request) {
  TableLayout layout;
  layout.is_csv = request.is_csv;
  for (std::size_t i = 0; i < request.sweeps.size(); ++i) {
    const SweepRange& sweep = request.sweeps[i];
    std::string mask = input_mask(*sweep.input, sweep.decimals_typed);
    // The position in request.sweeps becomes the swept index, so a row's swept_values must follow
    // the same order.
    layout.columns.push_back({TableColumn::Source::swept_input, static_cast<int>(i), 0,
                              std::string(sweep.input->name), std::string(sweep.input->name), mask,
                              text_width(sweep.input->name, mask)});
  }
  // The two calls split the figures around the marginal column, each keeping the order of
  // result_figures.
  add_figure_columns(layout, false);
  if (!request.sweeps.empty()) {
    // The last sweep is the inner one; with a single sweep it is also the outer one.
    const OperatorInput& inner = *request.sweeps.back().input;
    std::string heading = "$/day per " + std::string(inner.unit);
    layout.columns.push_back({TableColumn::Source::marginal, -1, 0, "marginal_per_" + std::string(inner.name),
                              heading, std::string(marginal_mask), text_width(heading, marginal_mask)});
  }
  add_figure_columns(layout, true);
  return layout;
}

std::string table_preamble(const TableRequest& request, const PlantState& start) {
  if (request.is_csv) return {};
  std::string text = "Baseline: ";
  if (request.baseline_inputs.empty()) text += "design inputs";
  for (std::size_t i = 0; i < request.baseline_inputs.size(); ++i)
    text += (i ? ", " : "") + setting_text(*request.baseline_inputs[i].input, request.baseline_inputs[i].value);
  text += "; gross MWE " + trimmed(format_using(baseline_mask, start.baseline_mwe.value()));
  if (start.bp_alarm == 3) text += " (tripped)";
  text += "\nFixed inputs: ";
  bool is_first = true;
  for (const OperatorInput& input : operator_inputs()) {
    // Inputs are matched by address, so a sweep must point at the element of operator_inputs()
    // itself; a copy would be listed as fixed too.
    bool is_swept = std::any_of(request.sweeps.begin(), request.sweeps.end(),
                                [&](const SweepRange& s) { return s.input == &input; });
    if (is_swept) continue;
    text += (is_first ? "" : ", ") + setting_text(input, (start.*input.field).value());
    is_first = false;
  }
  return text + "\n\n";
}

std::string table_heading(const TableLayout& layout) {
  std::string line;
  bool is_first = true;
  for (const TableColumn& c : layout.columns) {
    if (layout.is_csv)
      line += (is_first ? "" : ",") + c.csv_name;
    else
      append_aligned(line, c.heading, c.width, is_first);
    is_first = false;
  }
  line += layout.is_csv ? ",status" : std::string(column_gap) + "Status";
  return line + "\n";
}

std::vector<std::string> text_fields(const TableLayout& layout, const TableRow& row) {
  std::vector<std::string> fields;
  for (const TableColumn& c : layout.columns) {
    std::optional<float> value = column_value(c, row);
    // A missing figure still adds an empty field, so that field i belongs to column i, as
    // table_line relies on.
    fields.push_back(value ? format_using(c.mask, *value) : std::string());
  }
  return fields;
}

std::string row_status(const TableRow& row) {
  // This returns before the alarm figure is read, as a failed row has none. Otherwise both
  // conditions can hold, giving "not converged; tripped".
  if (row.status == PointStatus::unable_to_compute) return std::string(unable_to_compute_text);
  std::string status;
  if (row.status == PointStatus::not_converged) status = not_converged_status;
  if (row.figures[bp_alarm_figure] == 3) status += (status.empty() ? "" : "; ") + std::string(tripped_status);
  return status;
}

std::string table_line(const TableLayout& layout, const TableRow& row) {
  std::string line;
  std::string status = row_status(row);
  if (layout.is_csv) {
    bool is_first = true;
    for (const TableColumn& c : layout.columns) {
      std::optional<float> value = column_value(c, row);
      if (!is_first) line += ',';
      // A missing value leaves nothing between its commas, so every CSV row keeps as many fields
      // as the header.
      if (value) line += csv_number(*value);
      is_first = false;
    }
    return line + "," + status + "\n";
  }
  std::vector<std::string> fields = text_fields(layout, row);
  bool is_first = true;
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    const TableColumn& c = layout.columns[i];
    // A failed point has no figures: its message stands where they would.
    if (row.status == PointStatus::unable_to_compute && c.source != TableColumn::Source::swept_input) {
      // The line ends at the first column that is not a swept input, which works because
      // table_layout puts the swept inputs first. With nothing swept the message starts the line,
      // without a gap.
      line += (is_first ? "" : std::string(column_gap)) + status;
      return line + "\n";
    }
    append_aligned(line, fields[i], c.width, is_first);
    is_first = false;
  }
  // The status is not padded, and a row without one ends at its last figure, with no trailing gap.
  if (!status.empty()) line += std::string(column_gap) + status;
  return line + "\n";
}

}  // namespace corvale
