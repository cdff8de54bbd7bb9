// The aligned text form of a table: every column as wide as its widest
// field, so that no value, however long (a mask's overflow `%`, a long
// label), runs into its neighbour or shifts the columns after it.
//
// Widths are known only once every row has been solved, so the lines are
// kept in a spool as they come (each line's fields made on the thread
// that solved it, with the widths that thread has seen, then widened to
// the widest of all threads) (in memory up to spool_memory_bytes, then
// in a temporary file), and written, heading first, when the table ends.
// Memory therefore stays bounded whatever the number of rows.
//
// A line's fields are the formatted text of its columns (table_columns.h),
// right-aligned, a label left-aligned, two blanks between columns; then
// its status, and with a changed case the changed status, aligned under
// their headings. A failed row has no figures: its status stands where
// they would begin. Trailing blanks are removed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "table/series/spool.h"
#include "table/study/table_columns.h"

namespace corvale {

// The text fields of a line before alignment, one per column (empty where
// there is no figure), as format_using renders them with each column's
// mask, so that a row reads exactly as the main screen would.
std::vector<std::string> text_fields(const TableLayout& layout, const TableLine& line);
// The text field of one column.
std::string text_field(const TableColumn& column, const TableLine& line);

// The widest field seen so far of every column, and of the status.
struct TextWidths {
  std::vector<std::size_t> columns;  // per column, characters
  std::size_t status = 0;            // the row status column, characters
};

class TextTable {
 public:
  explicit TextTable(const TableLayout& layout);

  // The widths of the headings alone, where a thread's widths start.
  const TextWidths& heading_widths() const { return heading_widths_; }
  // The kept record of `line` into `record` (emptied first), its fields
  // widening `widths`; const, so that each thread makes its own lines.
  void make_record(const TableLine& line, TextWidths& widths, std::string& record) const;
  // Appends a record make_record made; its widths are given by widen().
  void add_record(std::string_view record);
  // Widens the table's columns to `widths` where they are wider.
  void widen(const TextWidths& widths);

  // Starts a new block of a grid: a blank line before the next line.
  void start_block();
  // The next line.
  void add(const TableLine& line);
  // The heading and every line, with the widths of the whole table, each
  // line with its line end handed to `write` in order.
  void write(const std::function<void(std::string_view)>& write);

 private:
  std::string heading_line() const;
  std::string row_line(bool is_failed);

  const TableLayout& layout_;
  TextWidths heading_widths_;
  TextWidths widths_;  // of the whole table
  Spool spool_{"the table"};
};

}  // namespace corvale
