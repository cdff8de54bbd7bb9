// The printed forms of a what-if table: aligned text with the main screen's
// masks, or comma-separated values.
//
// Columns, left to right: the swept inputs (outer first), the ten results
// of the main screen's right half, the three alarm levels, the marginal
// gain or loss per unit of the inner swept input (only when something is
// swept), the model's gross output and heat rate (which differ from the
// screen's only in a trip, where the screen shows 0), and the row's status.
//
// Columns, names, headings and masks are those of model/figures.h.
// Text: every figure is rendered by format_using with the mask the main
// screen uses for it, so a row reads exactly as the screen would; an input
// column uses its screen mask, with more fraction digits when the sweep was
// typed with more; columns are right-aligned under one heading line and
// separated by two blanks; a text preamble names the baseline and the
// inputs that do not vary, and a blank line separates the blocks of a grid.
// CSV: a header row of field names, then one line per point; figures as
// %.9g, which reads back as the same single; empty fields where there is
// no figure. Neither form quotes anything: no field holds a comma.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "model/plant_state.h"
#include "table/table_point.h"
#include "table/table_request.h"

namespace corvale {

// Status texts of a row.
inline constexpr std::string_view unable_to_compute_text = "Unable to compute";
inline constexpr std::string_view not_converged_status = "not converged";
inline constexpr std::string_view tripped_status = "tripped";

struct TableColumn {
  enum class Source { swept_input, result, marginal };
  Source source;                // where the column's figure comes from
  int swept_index;              // for swept_input: 0 outer, 1 inner
  std::size_t figure;           // for result: its place in result_figures and TableRow::figures
  std::string csv_name;         // CSV header field
  std::string heading;          // text heading
  std::string mask;             // format_using mask of the text form
  int width;                    // text width: the wider of heading and mask, characters
};

struct TableLayout {
  std::vector<TableColumn> columns;  // every column but the status
  bool is_csv = false;               // CSV instead of text
};

// The columns of a request's table.
TableLayout table_layout(const TableRequest& request);

// Text only: the baseline and the inputs that stay fixed, ending with a
// blank line. Empty for CSV.
std::string table_preamble(const TableRequest& request, const PlantState& start);

// The heading line (text) or header row (CSV), with its line end.
std::string table_heading(const TableLayout& layout);

// One row with its line end.
std::string table_line(const TableLayout& layout, const TableRow& row);

// The status text of a row: empty, or the conditions joined by "; ".
std::string row_status(const TableRow& row);

// The text fields of a row before alignment, one per column (empty where
// there is no figure), as format_using renders them.
std::vector<std::string> text_fields(const TableLayout& layout, const TableRow& row);

}  // namespace corvale
