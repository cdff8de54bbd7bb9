// The aligned text form of a table: every column as wide as its widest
// field, so that no value, however long (a mask's overflow `%`, a long
// label), runs into its neighbour or shifts the columns after it.
//
// Widths are known only once every row has been solved, so the lines are
// kept in a spool as they come (in memory up to spool_memory_bytes, then
// in a temporary file), and written, heading first, when the table ends.
// Memory therefore stays bounded whatever the number of rows.
//
// A line's fields are the formatted text of its columns (table_output.h),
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

#include "table/spool.h"
#include "table/table_output.h"

namespace corvale {

class TextTable {
 public:
  explicit TextTable(const TableLayout& layout);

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
  std::vector<std::size_t> widths_;  // per column, characters
  std::size_t status_width_;         // the row status column, characters
  Spool spool_{"the table"};
};

}  // namespace corvale
