/*
 * Writes a table as CSV by walking the layout's columns in the same order for the header and for
 * each line, and closing both with the statuses, so that fields and names line up.
 */
#include "table/study/table_csv.h"

#include "table/common/decimal_text.h"
#include "table/study/row_status.h"

namespace corvale {

std::string csv_heading(const TableLayout& layout) {
  std::string line;
  for (const TableColumn& c : layout.columns) line += csv_field(c.csv_name) + ",";
  line += "status";
  if (layout.has_changed_status) line += ",changed_status";
  return line + "\n";
}

std::string csv_line(const TableLayout& layout, const TableLine& line) {
  std::string text;
  bool is_first = true;
  for (const TableColumn& c : layout.columns) {
    if (!is_first) text += ',';
    // Text and hours write themselves; the other forms go through column_value, and a missing
    // value leaves the field empty between its commas.
    if (c.form == FieldForm::text || c.form == FieldForm::hours) {
      text += c.text(line, true);
    } else if (std::optional<float> value = column_value(c, line)) {
      if (is_input_column(c))
        text += shortest_single(*value);
      else
        append_nine_digits(text, *value);  // straight into the line: the bulk of a CSV
    }
    is_first = false;
  }
  if (!is_first) text += ',';
  text += row_status(layout, line.given);
  if (layout.has_changed_status) {
    text += ',';
    // Without a changed case the comma still stands, which keeps the field count equal to the
    // header's.
    if (line.changed) text += row_status(layout, *line.changed);
  }
  text += '\n';
  return text;
}

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char ch : text) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  return quoted + "\"";
}

}  // namespace corvale
