// The columns of a study's table, as one registry: each column says its
// CSV name, heading, mask and unit, how its field is written and how its
// figure is read from a line, so that the text table, the CSV rows, the
// chart and the Python module's frame read every column alike and no list
// of solvers stands anywhere among them.
//
// The table's own columns come first, left to right: for a series its
// label (when it has one), the inputs it gives and its hours (when it
// gives them); for a sweep the swept inputs (outer first); then the ten
// results of the main screen's right half, the three alarm levels, the
// marginal gain or loss per unit of the inner swept input (only when
// something is swept), the model's gross output and heat rate (which
// differ from the screen's only in a trip, where the screen shows 0).
// Each solver of the study then declares its own (point_solver.h): a
// fit's inputs stand with the point's own, its residuals after the
// figures; the highest power's, and the changed case's with its own
// counterparts of them, after those. The row's status, and with a changed
// case the changed case's, close every line.
//
// Columns, names, headings and masks are those of model/figures.h.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/field_format.h"
#include "table/study/solved_point.h"
#include "table/study/table_point.h"
#include "table/study/table_request.h"

namespace corvale {

struct Series;

// What one line of the table shows: the point's inputs, the row, for a
// series its label and hours, and with --change the changed case.
struct TableLine {
  const SolvedPoint& given;                   // the point solved as given
  std::span<const InputSetting> inputs = {};  // the point's inputs: swept (outer first) or a series row's
  const SolvedPoint* changed = nullptr;       // the changed case; none without --change
  std::string_view label = {};                // a series row's label
  double hours = 1;                           // a series row's duration, h
};

// How a column's field is written.
enum class FieldForm {
  figure,  // a single: %.9g in CSV, the mask in text
  input,   // an input's single: its shortest decimal in CSV, the mask in text
  hours,   // a series row's hours: a double, its shortest decimal in CSV
  text,    // text, as the column reads it (a label, the binding limit)
};

// A column's figure in a line: none where the line has none.
using ColumnValue = std::function<std::optional<float>(const TableLine&)>;
// A text column's field in a line: `is_csv` for its CSV form.
using ColumnText = std::function<std::string(const TableLine&, bool is_csv)>;

struct TableColumn {
  std::string csv_name;             // CSV header field
  std::string heading;              // text heading
  std::string mask;                 // format_using mask of the text form; empty for text
  int width = 0;                    // text width at least: the wider of heading and mask, characters
  MaskField field = {};             // the mask parsed, once for every row
  std::string unit = {};            // a figure's unit, on a chart's axis; empty for a column no chart draws
  FieldForm form = FieldForm::figure;
  ColumnValue value = {};           // figure, input, hours: the column's figure (hours: none, read from the line)
  ColumnText text = {};             // text: the column's field
  bool is_row_input = false;        // the point's own: a label, an input it sets, its hours (a failed row shows them)
  bool is_label = false;            // a series' label: left-aligned, its heading as the file names it
  bool is_chart_figure = false;     // a chart may draw it as a figure of each case
  bool is_given_only = false;       // read from the row solved as given alone: a changed case has no curve of it
  bool has_changed_counterpart = false;  // with a changed case, the changed case's own value stands beside it
  std::string band_low, band_high;  // a chart's band about the figure: the CSV names of its edges' columns
  std::string band_name;            // the band's entry in a chart's legend
};

// The column that reads `value` with `mask` under `heading`; its width the
// wider of heading and mask.
TableColumn figure_column(std::string csv_name, std::string heading, std::string_view mask, ColumnValue value,
                          std::string_view unit = {});
// An input's column: its value written as an input's is.
TableColumn input_column(std::string csv_name, std::string heading, std::string_view mask, ColumnValue value,
                         std::string_view unit = {});
// A text column at least `width` wide.
TableColumn text_column(std::string csv_name, std::string heading, int width, ColumnText text);

// A status condition a solver adds to a row's status (row_status.h).
struct StatusRule {
  // The whole status of a row the solver could not solve (its fits not
  // met), which stands instead of every condition; empty otherwise.
  std::function<std::string(const SolvedPoint&)> whole;
  // A condition added after the row's own (limits not met), or empty.
  std::function<std::string_view(const SolvedPoint&)> condition;
};

// What the chart shows besides its figures: a strip of what bound each
// row's power, in place of the backpressure levels.
struct ChartStrip {
  bool is_binding = false;                       // the strip shows what bound each row's power
  PowerLimits limits;                            // the limits bound by
  std::function<unsigned(const SolvedPoint&)> bits;  // a case's LimitBreak bits
};

// What a chart says of a solver's study: an ending of its title and lines
// of what was computed.
struct ChartCaption {
  std::string title_ending;
  std::vector<std::string> computed_lines;
};

// A study's columns, its statuses, its chart's strip and captions: the
// table's own and its solvers', as they declared them.
struct TableLayout {
  std::vector<TableColumn> columns;    // every column but the statuses
  bool is_csv = false;                 // CSV instead of text
  bool has_changed_status = false;     // a status column of the changed case follows the row's
  // The changed case of a point as solved, or null: declared by the
  // solver of the changed case.
  std::function<const SolvedPoint*(const SolvedPoint&)> changed_case;
  std::vector<StatusRule> statuses;    // the solvers' conditions, in the chain's order
  ChartStrip strip;                    // the chart's strip
  std::vector<ChartCaption> captions;  // the solvers' captions, in the chain's order
};

// The columns of a request's table before its solvers' own; `series` is
// the series read for it, or none for a sweep.
TableLayout table_layout(const TableRequest& request, const Series* series = nullptr);

// Parses the masks of the columns from `first` on, once for every row.
void parse_masks(TableLayout& layout, std::size_t first = 0);

// The column named `csv_name`, or null.
const TableColumn* column_named(const TableLayout& layout, std::string_view csv_name);

// The figure of a column that is a single, as the text and CSV forms print
// it; none where the line has none, and for the columns that are no single
// (a label, the hours, the binding limit).
std::optional<float> column_value(const TableColumn& column, const TableLine& line);

// Whether a column holds an input's value, whose CSV field is the shortest
// decimal of its single (a figure's is %.9g).
inline bool is_input_column(const TableColumn& column) { return column.form == FieldForm::input; }

// A chart figure of a solver the study has not: its name and the option
// that brings it (a name of the highest power's columns says it needs
// --max-power).
struct AbsentFigure {
  std::string csv_name;
  std::string_view option;
};

// Sets request.plot_figures from its names (gross MWe and gain or loss per
// day when none is given): each must name a column of `layout` that a
// chart can draw; `absent` are those of the solvers the study has not.
// Throws TableUsageError.
void resolve_plot_figures(TableRequest& request, const TableLayout& layout, std::span<const AbsentFigure> absent = {});

}  // namespace corvale
