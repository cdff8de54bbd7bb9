/*
 * Carries solved points to the table's output, either directly through take() or as row text made
 * on a solving thread and then taken in order. Both ways build a row from the same table line. CSV
 * rows go to the block buffer at once, while the text table and the totals hold theirs until
 * finish(). Text left in the buffer reaches the stream only with a flush().
 */
#include "table/study/row_sinks.h"

#include <cerrno>
#include <cstring>

namespace corvale {
namespace {

// Output is gathered into blocks of about this size before it is written.
constexpr std::size_t write_block_bytes = 1 << 16;

}  // namespace

void TableOutput::write(std::string_view text) {
  block_ += text;
  if (block_.size() >= write_block_bytes) flush();
}

void TableOutput::flush() {
  // Cleared so that a failure here is not explained by an error left over from an earlier call.
  errno = 0;
  out_ << block_;
  out_.flush();
  block_.clear();
  if (!out_) throw TableIoError(write_failure());
}

std::string TableOutput::write_failure() {
  return std::string("standard output: the table could not be written") + (errno ? ": " : "") +
         (errno ? std::strerror(errno) : "");
}

TableLine table_line_of(const TableLayout& layout, const StudyPoint& point, const SolvedPoint& solved) {
  return TableLine{solved, point.inputs, layout.changed_case ? layout.changed_case(solved) : nullptr, point.label,
                   point.hours};
}

void CsvSink::take(const StudyPoint& point, const SolvedPoint& solved) {
  output_.write(csv_line(layout_, table_line_of(layout_, point, solved)));
}

void CsvSink::make_row(std::size_t, const StudyPoint& point, const SolvedPoint& solved, std::string& bytes) {
  bytes = csv_line(layout_, table_line_of(layout_, point, solved));
}

void CsvSink::take_made(const StudyPoint&, std::string_view bytes) { output_.write(bytes); }

void TextSink::take(const StudyPoint& point, const SolvedPoint& solved) {
  // A block's first row is preceded by a break only when lines already stand above it, so the
  // table does not open with one.
  if (point.index_in_block == 0 && has_lines_) table_.start_block();
  table_.add(table_line_of(layout_, point, solved));
  has_lines_ = true;
}

// Each solving thread widens its own entry, so make_row() needs no lock between threads. It must
// be called before the first make_row(), which indexes this vector by thread.
void TextSink::use_threads(std::size_t threads) { thread_widths_.assign(threads, table_.heading_widths()); }

void TextSink::make_row(std::size_t thread, const StudyPoint& point, const SolvedPoint& solved, std::string& bytes) {
  table_.make_record(table_line_of(layout_, point, solved), thread_widths_[thread], bytes);
}

void TextSink::take_made(const StudyPoint& point, std::string_view bytes) {
  if (point.index_in_block == 0 && has_lines_) table_.start_block();
  table_.add_record(bytes);
  has_lines_ = true;
}

void TextSink::finish() {
  // The widths from all threads are merged before the first line is written, since a column's
  // width is known only then.
  for (const TextWidths& widths : thread_widths_) table_.widen(widths);
  table_.write([&](std::string_view line) { output_.write(line); });
}

void TotalsSink::take(const StudyPoint& point, const SolvedPoint& solved) {
  const TableLine line = table_line_of(layout_, point, solved);
  if (line.changed)
    add_points(given_, changed_, solvers_, solved, *line.changed, point.hours);
  else
    add_point(given_, solvers_, solved, point.hours);
}

void TotalsSink::finish() {
  const ChangedTotals* changed_case = has_changed_case_ ? &changed_ : nullptr;
  if (is_csv_) {
    output_.write(totals_csv(solvers_, given_, changed_case));
    return;
  }
  if (after_rows_) output_.write("\n");
  output_.write(totals_text(solvers_, given_, changed_case));
}

}  // namespace corvale
