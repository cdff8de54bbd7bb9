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
// The reader keeps no rows: a series is read once to check every row
// before anything is printed, its checked rows kept in a spool (in memory
// while small, then in a temporary file), and the spool is read again to
// solve them (SeriesInput), so that memory does not grow with the file.
//
// Every fault is one SeriesError naming the first place in the file where
// reading cannot go on: "FILE:LINE:COLUMN: reason", the line 1-based, the
// column the 1-based byte in that line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/series_builder.h"
#include "table/spool.h"

namespace corvale {

// Longest line, and longest field as written, that a series file may hold.
constexpr std::size_t series_line_limit_bytes = 65536;
constexpr std::size_t series_field_limit_bytes = 65536;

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

  class State;  // the reader's workings, in series_reader.cpp

 private:
  std::unique_ptr<State> state_;
};

// Reads a series held in memory, naming it `file_name` in messages.
Series read_series_text(std::string_view text, std::string_view file_name, const SeriesOptions& options = {},
                        SeriesSink* sink = nullptr);

// A series file checked whole, then its rows again from the spool the
// check filled: the second pass reads no file, so the rows solved are the
// rows checked even if the file changes in between.
class SeriesInput {
 public:
  // Opens `path` ("-": standard input, named series_stdin_name). A file that
  // cannot be opened is a SeriesError "PATH: reason" with line and column 0.
  SeriesInput(const std::string& path, const SeriesOptions& options);
  ~SeriesInput();
  SeriesInput(const SeriesInput&) = delete;
  SeriesInput& operator=(const SeriesInput&) = delete;

  // The first pass: every row read, checked, kept and handed to `sink`
  // (may be null). Throws SeriesError; TableIoError when the rows cannot be
  // kept.
  Series check(SeriesSink* sink);

  // The checked rows again, in order, as many times as wanted: rewind,
  // then next until it returns false. A row's views stay valid until the
  // next call. Throws TableIoError when the spool cannot be read.
  void rewind();
  bool next(SeriesRow& row);
  const Series& series() const { return series_; }

  // Every checked row again, in order, to `sink`.
  void replay(SeriesSink& sink);

 private:
  class Keeper;

  std::string file_name_;
  SeriesOptions options_;
  std::FILE* file_ = nullptr;  // the file as opened
  bool is_owned_ = false;      // file_ is ours to close (not standard input)
  Series series_;              // as the check found it
  Spool rows_;                 // the checked rows
  std::size_t rows_left_ = 0;  // rows not yet read back since the rewind
  std::string label_;          // the row read back last
  std::vector<float> values_;
  std::vector<long> columns_;
};

}  // namespace corvale
