// A series of conditions read from a CSV file: the bytes of the file split
// into fields and handed to the series builder (series_builder.h), which
// checks them and hands each row to a sink.
//
// The file is CSV after RFC 4180 (fields separated by commas, or by the
// --delimiter byte; a field that holds the separator, a quote or a line end
// is quoted, a quote inside quotes is doubled), lines ending in LF or CR
// LF, with a header line. Blank lines are skipped, and a UTF-8 byte-order
// mark at the very start is ignored (it would otherwise glue itself to the
// first column's name). A line is at most series_line_limit_bytes bytes
// (its line feed not counted), and so is a field, as written, quotes and
// all: that keeps every buffer of the reader small whatever the file
// holds. A label may hold anything but a NUL byte.
//
// The reader keeps no rows: it hands each to a sink as it is checked
// (series_input.h keeps them for the pass that solves them).
//
// Every fault is one SeriesError naming the first place in the file where
// reading cannot go on: "FILE:LINE:COLUMN: reason", the line 1-based, the
// column the 1-based byte in that line.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "table/series/series_builder.h"
#include "table/series/series_scanner.h"

namespace corvale {

// A series read piece by piece: the bytes of the input in order, split
// anywhere, then the end. The result is that of the whole input at once.
class SeriesReader {
 public:
  // `file_name` is the name used in messages; `sink` (may be null) takes
  // the rows.
  SeriesReader(std::string_view file_name, const SeriesOptions& options = {}, SeriesSink* sink = nullptr);
  ~SeriesReader();
  SeriesReader(const SeriesReader&) = delete;
  SeriesReader& operator=(const SeriesReader&) = delete;

  // Reads the next bytes. Throws SeriesError at the first fault; the
  // reader is of no further use then.
  void feed(std::string_view bytes);

  // Ends the input: the series, or the fault that ends it. Once only.
  Series finish();

  // Throws the SeriesError of `reason` at the place the input has been
  // read up to (a read of the file that failed there).
  [[noreturn]] void fail_where_reading_stopped(std::string_view reason) const;

  class State;  // the reader's workings, in series_reader.cpp

 private:
  std::unique_ptr<State> state_;
};

// Reads a series held in memory, naming it `file_name` in messages.
Series read_series_text(std::string_view text, std::string_view file_name, const SeriesOptions& options = {},
                        SeriesSink* sink = nullptr);

}  // namespace corvale
