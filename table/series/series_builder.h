// The builder of a series: a header's column names and each row's fields,
// as text with the place where each field begins, made into checked rows
// handed one at a time to a sink. It knows nothing of CSV or bytes: the
// reader (series_reader.h) splits a file into fields and calls it.
//
// Columns. The first column is the label column when its header is one of
// series_label_names (in any letter case) or the name --label gives;
// every other header must be an operator input's name or `hours`, exactly,
// each at most once, and at least one input must be given. A header that
// is none of these is a fault that names it, with the nearest known name
// when there is one (a wrong letter case, a letter or two off). A header
// of one field that holds a ';' or a tab is a file of another separator,
// and the fault says which --delimiter reads it.
//
// Values. A number is a decimal in the C locale (`48`, `48.5`, `1e5`,
// `+2`; no thousands separators, no decimal comma, no hexadecimal, no
// `nan` or `inf`); the spaces and tabs around it are ignored. An input is
// stored as the nearest single, as a typed constant is, and must lie
// within its limits (those its keys enforce, for an input with keys);
// hours are doubles above 0 (1 without an hours column), and all the hours
// of a series add up to at most series_max_total_hours, so that every
// total weighed by them is finite.
// A label is carried byte for byte.
//
// Faults are SeriesError "FILE:LINE:COLUMN: reason", at the field's place.
// Memory: one row's fields, whatever the number of rows.
#pragma once

#include <cstddef>
#include <utility>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/figures.h"
#include "model/plant_state.h"
#include "table/common/standard_stream.h"
#include "table/common/table_errors.h"

namespace corvale {

// Header of the duration column; the path that names a standard stream
// (standard input for a series, standard output for a chart, which is
// refused), and the name standard input is given in messages.
constexpr std::string_view series_hours_column = "hours";
// What no field may hold: a label is kept up to it.
constexpr std::string_view nul_byte_text = "a NUL byte";
constexpr std::string_view series_stdin_name = "<stdin>";

// Headers that make the first column a label, in any letter case.
inline constexpr std::string_view series_label_names[] = {"label", "time", "date", "datetime", "timestamp", "hour",
                                                          "day",   "row",  "name", "id",       "case"};

// Most hours a series may add up to: a total weighs figures of at most
// FLT_MAX by hours, and a changed case's difference is twice that, so
// below DBL_MAX / (2 x FLT_MAX) = 2.6e269 every total stays finite.
constexpr double series_max_total_hours = 1e269;

// Where a byte stands in a file.
struct SeriesPlace {
  long line = 1;           // 1-based
  long column = 1;         // 1-based byte in the line
  std::size_t offset = 0;  // bytes of the input before it
};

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

// How a series file is read: the options --label and --delimiter set.
struct SeriesOptions {
  std::string label_column;  // the first column's header that makes it the label; empty: by series_label_names
  char delimiter = ',';      // the byte between fields
  // Figures (places in result_figures) whose columns are read as targets of
  // fits, each with the fit's argument for messages; the file must give
  // each, and any other figure's column is a fault.
  std::vector<std::pair<std::size_t, std::string>> target_figures;
  PlantLimits limits;  // the plant's limits each input's values must lie within
};

// What a series gives, known once its header is read; the row count and
// the hours once every row is.
struct Series {
  bool has_label = false;                    // the first column is a label column
  std::string label_header;                  // its header as the file holds it; empty without one
  std::vector<const OperatorInput*> inputs;  // inputs the file gives, in the order of operator_inputs()
  bool has_hours = false;                    // the file has an hours column
  std::vector<std::size_t> targets;          // target figures the file gives, in the order of SeriesOptions::target_figures
  std::size_t row_count = 0;                 // rows after the header
  double total_hours = 0;                    // sum of the rows' hours, h
};

// One checked row, as views into the builder that are valid during the
// sink's call.
struct SeriesRow {
  std::string_view label;                 // empty without a label column
  std::span<const float> values;          // one per Series::inputs, in its order
  std::span<const long> value_columns;    // 1-based column of each value's field in its line
  double hours = 1;                       // the row's duration, h (1 without an hours column)
  long line = 0;                          // 1-based line where the row begins
  std::span<const float> targets = {};    // one per Series::targets, in its order
};

// Where the rows of a series go, in order.
class SeriesSink {
 public:
  virtual ~SeriesSink() = default;
  // Once, when the header has been read (row_count and total_hours 0).
  virtual void take_header(const Series&) {}
  virtual void take_row(const Series& series, const SeriesRow& row) = 0;
};

// Sets the inputs a row gives in `s`; the others keep their values.
void set_series_inputs(PlantState& s, const Series& series, const SeriesRow& row);

// The file a series' messages name: standard input's name for "-".
std::string series_file_name(std::string_view path);

class SeriesBuilder {
 public:
  // `sink` may be null: rows are checked and counted only.
  SeriesBuilder(std::string_view file_name, const SeriesOptions& options, SeriesSink* sink);

  // A header field as the file holds it (unquoted), beginning at `at`.
  void take_header_field(std::string_view text, const SeriesPlace& at);
  // The header's end: its names are checked and the columns set up (a
  // header of no field is a fault).
  void end_header();
  // A row's next field, beginning at `at`.
  void take_field(std::string_view text, const SeriesPlace& at);
  // A row's end, at `at`: the row is complete and goes to the sink.
  void end_row(const SeriesPlace& at);

  bool is_header_done() const { return is_header_done_; }
  const Series& series() const { return series_; }

  [[noreturn]] void fail(const SeriesPlace& at, std::string_view reason) const;

 private:
  enum class ColumnKind { label, input, hours, target };
  struct Column {
    ColumnKind kind;
    std::size_t slot;  // kind input: its index in Series::inputs; kind target: in Series::targets
  };
  struct HeaderField {
    std::string text;
    SeriesPlace place;
  };

  void check_separator() const;
  const OperatorInput* column_input(std::string_view name, const SeriesPlace& at, bool is_first) const;
  void take_value(const Column& column, std::string_view text, const SeriesPlace& at);

  std::string file_name_;
  SeriesOptions options_;
  SeriesSink* sink_;
  Series series_;
  std::vector<HeaderField> header_;
  std::vector<Column> columns_;
  bool is_header_done_ = false;
  std::size_t field_index_ = 0;  // fields of the current row taken so far
  // The current row.
  std::string label_;
  std::vector<float> values_;
  std::vector<long> value_columns_;
  std::vector<float> targets_;
  double hours_ = 1;
  long row_line_ = 0;
};

}  // namespace corvale
