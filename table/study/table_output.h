// The printed forms of a what-if table: aligned text with the main screen's
// masks, or comma-separated values.
//
// Columns, left to right: for a series its label (when it has one), the
// inputs it gives and its hours (when it gives them); for a sweep the swept
// inputs (outer first); then the ten results of the main screen's right
// half, the three alarm levels, the marginal gain or loss per unit of the
// inner swept input (only when something is swept), the model's gross
// output and heat rate (which differ from the screen's only in a trip,
// where the screen shows 0); with --change the changed case's value of each
// changed input (held within the key limits, so a clamped change shows),
// its gross output and its differences from the row's in gross output and
// value per day; then the row's status, and with --change the changed
// case's.
//
// Columns, names, headings and masks are those of model/figures.h.
// Text: every figure is rendered by format_using with the mask the main
// screen uses for it, so a row reads exactly as the screen would; an input
// column uses its mask (the screen's, for an input on the screen), with
// more fraction digits when the sweep was typed with more; columns are
// right-aligned (a label left-aligned) under one heading line and
// separated by two blanks, each as wide as its widest field (text_table.h);
// a text preamble names the series, the baseline, the change and the
// inputs that do not vary, and a blank line separates the blocks of a
// grid.
// CSV: a header row of field names, then one line per point; inputs as the
// shortest decimal that reads back as the same single (no exponent, never
// -0), figures as %.9g, which reads back as the same single, hours as the
// shortest decimal that reads back as the same double; empty fields where
// there is no figure. Only a label is ever quoted (after RFC 4180, when it holds a
// comma, a quote or a line end): no other field can hold one.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/plant_state.h"
#include "services/field_format.h"
#include "table/common/decimal_text.h"
#include "table/common/status_words.h"
#include "table/study/table_point.h"
#include "table/study/table_request.h"

namespace corvale {

struct Series;


struct TableColumn {
  enum class Source {
    point_input,          // an input the point sets: swept, or given by the series
    label,                // the series' label
    hours,                // the series' hours
    changed_input,        // the changed case's value of a changed input
    result,               // a figure of the row
    marginal,             // gain or loss per unit of the inner swept input
    changed_gross_mwe,    // the changed case's gross output, as the screen shows it
    delta_gross_mwe,      // changed less given gross output
    delta_value_per_day,  // changed less given value per day
    max_power_level,      // --max-power: the power the row is solved at
    binding_limit,        // --max-power: what stops the next step up
    lost_mwe,             // --max-power: the output the limits take
    fitted_input,         // --solve: a fitted input's value
    residual,             // --solve: the figure at the values found less its target
    fit_low,              // --uncertainty: the fitted input at the target less U
    fit_high,             // --uncertainty: the fitted input at the target plus U
  };
  Source source;                // where the column's figure comes from
  int input_index;              // point_input, changed_input: the input's place in the point's or the change's inputs
  std::size_t figure;           // for result: its place in result_figures and TableRow::figures
  std::string csv_name;         // CSV header field
  std::string heading;          // text heading
  std::string mask;             // format_using mask of the text form
  int width;                    // text width at least: the wider of heading and mask, characters
  MaskField field = {};         // the mask parsed, once for every row
  bool is_of_changed = false;   // a solver's column read from the changed case instead of the row
  std::string unit = {};        // a figure's unit, on a chart's axis; empty for a column no chart draws
  bool is_row_input() const {
    return source == Source::point_input || source == Source::label || source == Source::hours;
  }
};

struct TableLayout {
  std::vector<TableColumn> columns;  // every column but the statuses
  bool is_csv = false;               // CSV instead of text
  bool has_changed_status = false;   // a status column of the changed case follows the row's
};

// What one line of the table shows: the point's inputs, the row, for a
// series its label and hours, and with --change the changed case.
struct TableLine {
  const TableRow& row;
  std::span<const InputSetting> inputs = {};          // the point's inputs: swept (outer first) or a series row's
  const TableRow* changed = nullptr;                  // the changed case; none without --change
  std::string_view label = {};                        // a series row's label
  double hours = 1;                                   // a series row's duration, h
  std::span<const InputSetting> changed_inputs = {};  // the changed case's inputs, in the order of the changes
};

// The columns of a request's table before its solvers' own; `series` is
// the series read for it, or none for a sweep.
TableLayout table_layout(const TableRequest& request, const Series* series = nullptr);

// The column named `csv_name`, or null.
const TableColumn* column_named(const TableLayout& layout, std::string_view csv_name);

// Whether a chart can draw the column as a figure of each case: a figure
// of the plant, with --max-power the power found and the output lost, and
// with --solve a fitted input's value and its figure's residual. The
// changed case's own columns are none: the changed case's curve of the
// same figure draws them.
bool is_chart_figure(const TableColumn& column);

// Whether the column is a fit's (--solve): read from the row whose inputs
// were fitted. The changed case, solved at the values found, fits nothing
// of its own and has none.
bool is_fit_column(const TableColumn& column);

// Sets request.plot_figures from its names (gross MWe and gain or loss per
// day when none is given): each must name a column of `layout` that a
// chart can draw. A name of the highest power's columns in a study without
// them says that it needs --max-power. Throws TableUsageError.
void resolve_plot_figures(TableRequest& request, const TableLayout& layout);

// Appends the changed case's columns: the value of each changed input, the
// changed gross output and the differences; and its status.
void add_changed_columns(TableLayout& layout, std::span<const InputChange> changes);

// Appends the columns of the highest power within the limits.
void add_max_power_columns(TableLayout& layout, bool is_of_changed);

// The columns of fitted inputs: each input's value beside the point's own
// inputs, and after the figures each residual and, with --uncertainty, the
// input's low and high values.
void add_fit_columns(TableLayout& layout, std::span<const InputFit> fits);

// Appends the changed case's own value of a column a solver added.
void add_changed_counterpart(TableLayout& layout, TableColumn column);

// How the preamble gives two fits: on its one "Fitted:" line, or each on a
// "Fitted:" line of its own (a chart's header, whose lines are not wrapped).
enum class FitLines { joined, one_each };

// One change as the preamble and a chart's legend give it: "NAME +DELTA",
// "NAME -DELTA", or for --change-to "NAME set to VALUE".
std::string change_text(const InputChange& change);

// Text only: the series, the baseline, the change, the fits and the inputs
// that stay fixed, ending with a blank line. Empty for CSV.
std::string table_preamble(const TableRequest& request, const PlantState& start, const Series* series = nullptr,
                           FitLines fit_lines = FitLines::joined);

// The CSV header row, with its line end.
std::string csv_heading(const TableLayout& layout);

// One CSV line with its line end.
std::string csv_line(const TableLayout& layout, const TableLine& line);

// The status text of a row: empty, or the conditions joined by "; ".
std::string row_status(const TableRow& row);

// The figure of a column that is a single, as the text and CSV forms print
// it; none where the line has none, and for the columns that are text (the
// label, the hours, the binding limit).
std::optional<float> column_value(const TableColumn& column, const TableLine& line);

// Whether a column holds an input's value, whose CSV field is the shortest
// decimal of its single (a figure's is %.9g).
bool is_input_column(const TableColumn& column);

// The text fields of a line before alignment, one per column (empty where
// there is no figure), as format_using renders them.
std::vector<std::string> text_fields(const TableLayout& layout, const TableLine& line);
// The text field of one column.
std::string text_field(const TableColumn& column, const TableLine& line);
inline std::vector<std::string> text_fields(const TableLayout& layout, const TableRow& row) {
  return text_fields(layout, TableLine{row});
}

// A CSV field as RFC 4180 writes it: quoted, with quotes doubled, when it
// holds a comma, a quote or a line end; otherwise as it is.
std::string csv_field(std::string_view text);

}  // namespace corvale
