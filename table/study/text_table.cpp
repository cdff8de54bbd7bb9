/*
 * Lays out a text table in two passes, because a column's final width is known only once its last
 * row has been rendered. make_record turns a line into a record of NUL-ended fields and widens the
 * widths passed to it; add_record spools the record, and widen merges such widths into the table's
 * own. write then prints the heading and reads the spool back from its start, padding fields to
 * the final widths. Records and widths must therefore both be in before write, and lines come out
 * in the order they were spooled.
 */
#include "table/study/text_table.h"

#include <algorithm>

#include "services/shown_text.h"
#include "table/study/row_status.h"

namespace corvale {
namespace {

constexpr std::string_view column_gap = "  ";
constexpr std::string_view status_heading = "Status";
constexpr std::string_view changed_status_heading = "Changed status";
// A failed row's changed status follows its own message under this prefix.
constexpr std::string_view failed_changed_prefix = "changed: ";

// What a spooled record is.
constexpr char row_record = 'r';
constexpr char failed_record = 'f';
constexpr char block_record = 'b';

// Fields are counted in characters; the right-aligned ones are figures,
// in ASCII, whose bytes are their characters.
void append_aligned(std::string& line, std::string_view field, std::size_t width, bool is_first, bool is_left) {
  if (!is_first) line += column_gap;
  const std::size_t columns = is_left ? shown_columns(field) : field.size();
  // The comparison keeps the unsigned subtraction from wrapping: 4 columns in a width of 7 get 3
  // blanks, while 9 get none and overrun the width uncut.
  const std::size_t pad = columns < width ? width - columns : 0;
  if (!is_left) line.append(pad, ' ');
  line += field;
  if (is_left) line.append(pad, ' ');
}

std::string without_trailing_blanks(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The leading columns that give a row's inputs, which a failed row shows.
std::size_t row_input_columns(const TableLayout& layout) {
  // Counts only the unbroken run at the front: input, input, figure, input gives 2.
  std::size_t count = 0;
  while (count < layout.columns.size() && layout.columns[count].is_row_input) ++count;
  return count;
}

bool is_label(const TableColumn& c) { return c.is_label; }

// A column's heading as the table shows it: a label's as its file names it.
std::string shown_heading(const TableColumn& c) { return is_label(c) ? shown_text(c.heading) : c.heading; }

}  // namespace

// A column without a value for this line gives an empty field, which row_line still pads to the
// column's width.
std::string text_field(const TableColumn& c, const TableLine& line) {
  if (c.form == FieldForm::text || c.form == FieldForm::hours) return c.text(line, false);
  std::optional<float> value = column_value(c, line);
  return value ? render_field(c.field, *value) : std::string();
}

std::vector<std::string> text_fields(const TableLayout& layout, const TableLine& line) {
  std::vector<std::string> fields;
  for (const TableColumn& c : layout.columns) fields.push_back(text_field(c, line));
  return fields;
}

TextTable::TextTable(const TableLayout& layout) : layout_(layout) {
  for (const TableColumn& c : layout.columns)
    heading_widths_.columns.push_back(is_label(c) ? shown_columns(shown_heading(c)) : static_cast<std::size_t>(c.width));
  heading_widths_.status = status_heading.size();
  widths_ = heading_widths_;
}

// The kind byte stands alone, with no fields after it; write turns it into an empty line.
void TextTable::start_block() { spool_.append_byte(block_record); }

// A record is its kind, then each field and a NUL end, as the spool's
// append_field keeps them.
void TextTable::make_record(const TableLine& line, TextWidths& widths, std::string& record) const {
  // Clearing lets a caller reuse one string. Only the caller's widths and record are changed, so
  // lines can be rendered apart from the table and merged later.
  record.clear();
  const bool is_failed = line.given.row.status == PointStatus::unable_to_compute;
  const std::size_t shown = is_failed ? row_input_columns(layout_) : layout_.columns.size();
  record += is_failed ? failed_record : row_record;
  for (std::size_t i = 0; i < shown; ++i) {
    const TableColumn& c = layout_.columns[i];
    // Labels are converted before they are measured, so the width fits the text that is written.
    const std::string field = is_label(c) ? shown_text(text_field(c, line)) : text_field(c, line);
    widths.columns[i] = std::max(widths.columns[i], is_label(c) ? shown_columns(field) : field.size());
    record += field;
    record += '\0';
  }
  const std::string status = row_status(layout_, line.given);
  record += status;
  record += '\0';
  if (layout_.has_changed_status) {
    // A failed row's message is written unpadded, so its length must not widen the status column
    // for the other rows.
    if (!is_failed) widths.status = std::max(widths.status, shown_columns(status));
    if (line.changed) record += row_status(layout_, *line.changed);
    // The end is written even when there is no changed line, since row_line reads this field
    // whenever the layout has a changed status.
    record += '\0';
  }
}

void TextTable::add_record(std::string_view record) { spool_.append(record); }

void TextTable::widen(const TextWidths& widths) {
  // Taking the larger width makes the result independent of the order in which widths are merged.
  for (std::size_t i = 0; i < widths_.columns.size(); ++i)
    widths_.columns[i] = std::max(widths_.columns[i], widths.columns[i]);
  widths_.status = std::max(widths_.status, widths.status);
}

void TextTable::add(const TableLine& line) {
  std::string record;
  make_record(line, widths_, record);
  add_record(record);
}

std::string TextTable::heading_line() const {
  std::string line;
  for (std::size_t i = 0; i < layout_.columns.size(); ++i) {
    const TableColumn& c = layout_.columns[i];
    append_aligned(line, shown_heading(c), widths_.columns[i], i == 0, is_label(c));
  }
  append_aligned(line, status_heading, layout_.has_changed_status ? widths_.status : 0, layout_.columns.empty(), true);
  if (layout_.has_changed_status) line += std::string(column_gap) + std::string(changed_status_heading);
  return without_trailing_blanks(std::move(line)) + "\n";
}

// The next spooled line of `kind` row or failed, aligned.
std::string TextTable::row_line(bool is_failed) {
  std::string line;
  // This count must match make_record's, or the reads fall out of step with the record's fields.
  const std::size_t shown = is_failed ? row_input_columns(layout_) : layout_.columns.size();
  for (std::size_t i = 0; i < shown; ++i)
    append_aligned(line, spool_.next_field(), widths_.columns[i], i == 0, is_label(layout_.columns[i]));
  // Views into the spool: copied, as the next read may move its bytes.
  const std::string status(spool_.next_field());
  const std::string changed_status(layout_.has_changed_status ? spool_.next_field() : std::string_view());
  if (is_failed) {
    line += (shown == 0 ? "" : std::string(column_gap)) + status;
    if (layout_.has_changed_status) line += std::string(column_gap) + std::string(failed_changed_prefix) + changed_status;
    return line + "\n";
  }
  if (!changed_status.empty()) {
    // An empty status is padded too, which keeps the changed status under its heading.
    append_aligned(line, status, widths_.status, shown == 0, true);
    line += std::string(column_gap) + changed_status;
  } else if (!status.empty()) {
    line += (shown == 0 ? "" : std::string(column_gap)) + status;
  }
  return without_trailing_blanks(std::move(line)) + "\n";
}

void TextTable::write(const std::function<void(std::string_view)>& write) {
  write(heading_line());
  spool_.rewind();
  char kind;
  while (spool_.next_byte(kind)) {
    if (kind == block_record)
      write("\n");
    else
      write(row_line(kind == failed_record));
  }
}

}  // namespace corvale
