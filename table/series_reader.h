// A series of conditions read from a CSV file: one row per point, each a
// set of operator inputs with a duration, checked in full before a row is
// used.
//
// The file is CSV after RFC 4180 (fields separated by commas, a field that
// holds a comma, a quote or a line end is quoted, a quote inside quotes is
// doubled), lines ending in LF or CR LF, with a header line. Its columns
// are any of the seven operator inputs, each at most once, by the names of
// operator_inputs(); an optional `hours` column, the row's duration (a
// finite number above 0, 1 when the column is absent); and at most one
// label column, which is the first column when its header is neither an
// input name nor `hours`. Any other column is an error that names it.
//
// A number is a decimal in the C locale (`48`, `48.5`, `1e5`, `+2`; no
// thousands separators, no hexadecimal, no `nan` or `inf`); the spaces and
// tabs around a number or a column name are ignored, quoted or not. An
// input value is stored as the nearest single, as a typed constant is,
// and must lie within the limits its keys enforce; hours are doubles. A
// label is carried byte for byte, as the file holds it (unquoted), and may
// hold anything but a NUL byte. Blank lines are skipped, and a UTF-8
// byte-order mark at the very start is ignored (it would otherwise glue
// itself to the first column's name).
//
// A line is at most series_line_limit_bytes bytes (its line feed not
// counted), and so is a field, as written, quotes and all: that keeps
// every buffer of the reader small whatever the file holds. Rows are
// stored in flat arrays: 4 bytes per input, 8 for the hours, and the
// label's bytes plus 8 per row, each array up to twice that while it
// grows. A million rows of all nine columns (60 MB of text) peak at 87 MB
// resident, a million of a time label and one input at 49 MB.
//
// Every fault is one SeriesError naming the first place in the file where
// reading cannot go on: "FILE:LINE:COLUMN: reason", the line 1-based, the
// column the 1-based byte in that line. Nothing is returned until the
// whole file has been read and checked.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/plant_state.h"
#include "model/figures.h"
#include "table/table_request.h"

namespace corvale {

// Longest line, and longest field as written, that a series file may hold.
constexpr std::size_t series_line_limit_bytes = 65536;
constexpr std::size_t series_field_limit_bytes = 65536;

// Header of the duration column, and the name standard input is given in
// messages.
constexpr std::string_view series_hours_column = "hours";
constexpr std::string_view series_stdin_name = "<stdin>";

// A series file that cannot be read or holds a fault. A TableUsageError,
// so the command reports it as it reports bad arguments.
class SeriesError : public TableUsageError {
 public:
  SeriesError(std::string_view file, long line, long column, std::size_t offset, std::string_view reason);

  long line;           // 1-based line of the fault; 0 when the file could not be opened
  long column;         // 1-based byte of the fault in its line; 0 when the file could not be opened
  std::size_t offset;  // bytes of the input before the fault, at most the input's size
  std::string reason;  // what is wrong, without the place
};

// The checked rows of a series file. Every row gives the same inputs.
struct Series {
  bool has_label = false;                    // the first column is a label column
  std::string label_header;                  // its header as the file holds it; empty without one
  std::vector<const OperatorInput*> inputs;  // inputs the file gives, in the order of operator_inputs()
  bool has_hours = false;                    // the file has an hours column
  std::size_t row_count = 0;                 // rows after the header
  std::vector<float> values;                 // row by row, one per entry of `inputs`, in the input's unit
  std::vector<double> hours;                 // duration of each row when has_hours, h; else empty
  std::string labels;                        // every row's label, end to end
  std::vector<std::size_t> label_ends;       // end of each row's label in `labels` when has_label; else empty
};

// One row of a series, as views into it.
struct SeriesRow {
  std::string_view label;         // empty without a label column
  std::span<const float> values;  // one per Series::inputs, in its order
  double hours;                   // the row's duration, h (1 without an hours column)
};

// Row `row` (below series.row_count).
SeriesRow series_row(const Series& series, std::size_t row);

// Sets the inputs that row `row` gives in `s`; the others keep their values.
void set_series_inputs(PlantState& s, const Series& series, std::size_t row);

// A series read piece by piece: the bytes of the input in order, split
// anywhere, then the end. The result is that of the whole input at once.
class SeriesReader {
 public:
  explicit SeriesReader(std::string_view file_name);  // the name used in messages
  ~SeriesReader();
  SeriesReader(const SeriesReader&) = delete;
  SeriesReader& operator=(const SeriesReader&) = delete;

  // Reads the next bytes. Throws SeriesError at the first fault; the
  // reader is of no further use then.
  void feed(std::string_view bytes);

  // Ends the input: the series, or the fault that ends it. Once only.
  Series finish();

  class State;  // the reader's workings, in series_reader.cpp

 private:
  std::unique_ptr<State> state_;
};

// Reads a whole series from `in` (opened by the caller; not closed),
// naming it `file_name` in messages. Throws SeriesError; a read that fails
// is a SeriesError at the place reached.
Series read_series(std::FILE* in, std::string_view file_name);

// Opens `path` ("-": standard input, named series_stdin_name) and reads it.
// A file that cannot be opened is a SeriesError "PATH: reason" with line
// and column 0.
Series read_series_file(const std::string& path);

// Reads a series held in memory, naming it `file_name` in messages.
Series read_series_text(std::string_view text, std::string_view file_name);

}  // namespace corvale
