// Fuzz target for the series reader: any bytes as a series file.
//
// Reading gives a series or one SeriesError, never anything else. A fault's
// line and column are those of its offset, counted afresh here, and the
// offset lies within the input. A series holds only checked values, and
// written out again as CSV it reads back as the same series, bit for bit.
// Fed in two pieces, split where the first byte says, the input gives the
// same series and rows or the same fault as fed whole. The second byte
// chooses the separator: a comma, or now and then a semicolon.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/series/series_reader.h"

namespace {

using corvale::OperatorInput;
using corvale::Series;
using corvale::SeriesError;

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "series_reader_fuzz: %s\n", what);
  std::abort();
}

// A row as the reader hands it over, kept.
struct Row {
  std::string label;
  std::vector<float> values;
  std::vector<long> columns;
  double hours;
  long line;
};

struct Collected final : corvale::SeriesSink {
  std::vector<Row> rows;
  void take_row(const Series&, const corvale::SeriesRow& r) override {
    rows.push_back({std::string(r.label), {r.values.begin(), r.values.end()},
                    {r.value_columns.begin(), r.value_columns.end()}, r.hours, r.line});
  }
};

struct Outcome {
  std::optional<Series> series;
  std::vector<Row> rows;
  std::optional<SeriesError> fault;
};

template <class Read>
Outcome outcome_of(Read read) {
  Outcome outcome;
  Collected rows;
  try {
    outcome.series = read(rows);
  } catch (const SeriesError& e) {
    outcome.fault = e;
  }
  outcome.rows = std::move(rows.rows);
  return outcome;
}

Outcome read_whole(std::string_view text, const corvale::SeriesOptions& options) {
  return outcome_of([&](Collected& rows) { return corvale::read_series_text(text, "fuzz", options, &rows); });
}

Outcome read_in_two(std::string_view text, std::size_t split, const corvale::SeriesOptions& options) {
  return outcome_of([&](Collected& rows) {
    corvale::SeriesReader reader("fuzz", options, &rows);
    reader.feed(text.substr(0, split));
    reader.feed(text.substr(split));
    return reader.finish();
  });
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The same rows; their places too when `has_same_places`.
bool same_rows(const std::vector<Row>& a, const std::vector<Row>& b, bool has_same_places) {
  if (a.size() != b.size()) return false;
  for (std::size_t r = 0; r < a.size(); ++r) {
    if (a[r].label != b[r].label || a[r].values.size() != b[r].values.size() || !same_bits(a[r].hours, b[r].hours))
      return false;
    for (std::size_t i = 0; i < a[r].values.size(); ++i)
      if (!same_bits(a[r].values[i], b[r].values[i])) return false;
    if (has_same_places && (a[r].line != b[r].line || a[r].columns != b[r].columns)) return false;
  }
  return true;
}

bool same_series(const Outcome& a, const Outcome& b, bool has_same_places) {
  const Series& x = *a.series;
  const Series& y = *b.series;
  return x.has_label == y.has_label && x.label_header == y.label_header && x.inputs == y.inputs &&
         x.has_hours == y.has_hours && x.row_count == y.row_count && same_bits(x.total_hours, y.total_hours) &&
         same_rows(a.rows, b.rows, has_same_places);
}

bool same_fault(const SeriesError& a, const SeriesError& b) {
  return a.line == b.line && a.column == b.column && a.offset == b.offset && a.reason == b.reason;
}

void check_fault_place(std::string_view text, const SeriesError& e) {
  check(e.offset <= text.size(), "fault offset beyond the input");
  const bool has_mark = text.substr(0, 3) == "\xEF\xBB\xBF";
  check(!has_mark || e.offset >= 3, "fault inside the byte-order mark");
  long line = 1;
  std::size_t line_start = has_mark ? 3 : 0;
  for (std::size_t i = 0; i < e.offset; ++i)
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  check(e.line == line, "fault line is not that of its offset");
  check(e.column == static_cast<long>(e.offset - line_start) + 1, "fault column is not that of its offset");
  const std::string what = e.what();
  const std::string place = "fuzz:" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": ";
  check(what.compare(0, place.size(), place) == 0, "message does not begin with its place");
  check(what.find('\n') == std::string::npos && what.find('\r') == std::string::npos, "message is not one line");
  check(!e.reason.empty(), "fault without a reason");
}

void check_series(const Outcome& outcome) {
  const Series& s = *outcome.series;
  const std::size_t n = s.inputs.size();
  check(s.row_count > 0, "series without rows");
  check(n > 0, "series without inputs");
  check(outcome.rows.size() == s.row_count, "rows handed over do not match the count");
  check(s.has_label || s.label_header.empty(), "label header without a label column");
  check(std::isfinite(s.total_hours) && s.total_hours <= corvale::series_max_total_hours, "hours beyond their bound");
  const OperatorInput* previous = nullptr;
  for (const OperatorInput* input : s.inputs) {
    check(input > previous, "inputs not in the order of the screen");
    previous = input;
  }
  long line = 1;
  for (const Row& row : outcome.rows) {
    check(row.values.size() == n && row.columns.size() == n, "row without a value for each input");
    for (std::size_t k = 0; k < n; ++k) check(corvale::is_within_limits(corvale::builtin_plant.limits, *s.inputs[k], row.values[k]), "value outside limits");
    check(std::isfinite(row.hours) && row.hours > 0, "hours not finite and above 0");
    check(s.has_label || row.label.empty(), "label without a label column");
    check(row.label.find('\0') == std::string::npos, "NUL byte in a label");
    check(row.line > line, "rows not on lines after the header, in order");
    line = row.line;
  }
}

// A field in quotes, its quotes doubled.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::string number(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The series as a CSV file, or nothing when a line or a field of it would
// pass the reader's limits (numbers printed in full can outgrow the text
// they were read from). Labels are always quoted: an empty one alone on its
// line would otherwise be a blank line, and one that begins with a
// byte-order mark at the start a mark.
std::optional<std::string> written(const Outcome& outcome, char delimiter) {
  const Series& s = *outcome.series;
  std::string out;
  bool is_within_limits = true;
  auto write_line = [&](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out += delimiter;
      out += fields[i];
      if (fields[i].size() > corvale::series_field_limit_bytes) is_within_limits = false;
    }
    out += '\n';
  };
  std::vector<std::string> fields;
  if (s.has_label) fields.push_back(quoted(s.label_header));
  for (const OperatorInput* input : s.inputs) fields.emplace_back(input->name);
  if (s.has_hours) fields.emplace_back(corvale::series_hours_column);
  write_line(fields);
  for (const Row& row : outcome.rows) {
    fields.clear();
    if (s.has_label) fields.push_back(quoted(row.label));
    for (float value : row.values) fields.push_back(number("%.9g", value));
    if (s.has_hours) fields.push_back(number("%.17g", row.hours));
    write_line(fields);
  }
  // Line lengths as the reader counts them: carriage returns left out.
  std::size_t line_bytes = 0;
  for (char c : out) {
    if (c == '\n')
      line_bytes = 0;
    else if (c != '\r' && ++line_bytes > corvale::series_line_limit_bytes)
      is_within_limits = false;
  }
  if (!is_within_limits) return std::nullopt;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  corvale::SeriesOptions options;
  if (size > 1 && data[1] % 8 == 0) options.delimiter = ';';
  const Outcome whole = read_whole(text, options);
  check(whole.series.has_value() != whole.fault.has_value(), "neither a series nor a fault");

  const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
  const Outcome pieces = read_in_two(text, split, options);
  if (whole.fault) {
    check_fault_place(text, *whole.fault);
    check(pieces.fault && same_fault(*pieces.fault, *whole.fault), "pieces give another fault");
    check(same_rows(pieces.rows, whole.rows, true), "pieces hand over other rows before the fault");
    return 0;
  }
  check_series(whole);
  check(pieces.series && same_series(pieces, whole, true), "pieces give another series");

  if (const std::optional<std::string> again = written(whole, options.delimiter)) {
    const Outcome reread = read_whole(*again, options);
    check(reread.series && same_series(reread, whole, false), "written series reads back otherwise");
  }
  return 0;
}
