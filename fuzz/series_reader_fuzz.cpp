// Fuzz target for the series reader: any bytes as a series file.
//
// Reading gives a series or one SeriesError, never anything else. A fault's
// line and column are those of its offset, counted afresh here, and the
// offset lies within the input. A series holds only checked values, and
// written out again as CSV it reads back as the same series, bit for bit.
// Fed in two pieces, split where the first byte says, the input gives the
// same series or the same fault as fed whole.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/series_reader.h"

namespace {

using corvale::OperatorInput;
using corvale::Series;
using corvale::SeriesError;

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "series_reader_fuzz: %s\n", what);
  std::abort();
}

struct Outcome {
  std::optional<Series> series;
  std::optional<SeriesError> fault;
};

template <class Read>
Outcome outcome_of(Read read) {
  Outcome outcome;
  try {
    outcome.series = read();
  } catch (const SeriesError& e) {
    outcome.fault = e;
  }
  return outcome;
}

Outcome read_whole(std::string_view text) {
  return outcome_of([&] { return corvale::read_series_text(text, "fuzz"); });
}

Outcome read_in_two(std::string_view text, std::size_t split) {
  return outcome_of([&] {
    corvale::SeriesReader reader("fuzz");
    reader.feed(text.substr(0, split));
    reader.feed(text.substr(split));
    return reader.finish();
  });
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_series(const Series& a, const Series& b) {
  if (a.has_label != b.has_label || a.label_header != b.label_header || a.inputs != b.inputs ||
      a.has_hours != b.has_hours || a.row_count != b.row_count || a.labels != b.labels ||
      a.label_ends != b.label_ends || a.values.size() != b.values.size() || a.hours.size() != b.hours.size())
    return false;
  for (std::size_t i = 0; i < a.values.size(); ++i)
    if (!same_bits(a.values[i], b.values[i])) return false;
  for (std::size_t i = 0; i < a.hours.size(); ++i)
    if (!same_bits(a.hours[i], b.hours[i])) return false;
  return true;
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

void check_series(const Series& s) {
  const std::size_t n = s.inputs.size();
  check(s.row_count > 0, "series without rows");
  check(s.values.size() == s.row_count * n, "values do not fill the rows");
  check(s.hours.size() == (s.has_hours ? s.row_count : 0), "hours do not match the rows");
  check(s.label_ends.size() == (s.has_label ? s.row_count : 0), "labels do not match the rows");
  check(s.has_label || (s.labels.empty() && s.label_header.empty()), "label text without a label column");
  for (std::size_t i = 0; i < s.label_ends.size(); ++i)
    check(s.label_ends[i] >= (i == 0 ? 0 : s.label_ends[i - 1]), "label ends out of order");
  check(!s.has_label || s.label_ends.back() == s.labels.size(), "labels text longer than its labels");
  check(s.labels.find('\0') == std::string::npos, "NUL byte in a label");
  const OperatorInput* previous = nullptr;
  for (const OperatorInput* input : s.inputs) {
    check(input > previous, "inputs not in the order of the screen");
    previous = input;
  }
  for (std::size_t r = 0; r < s.row_count; ++r) {
    const corvale::SeriesRow row = corvale::series_row(s, r);
    for (std::size_t k = 0; k < n; ++k) check(corvale::is_within_limits(*s.inputs[k], row.values[k]), "value outside limits");
    check(std::isfinite(row.hours) && row.hours > 0, "hours not finite and above 0");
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
std::optional<std::string> written(const Series& s) {
  std::string out;
  bool is_within_limits = true;
  auto write_line = [&](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out += ',';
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
  for (std::size_t r = 0; r < s.row_count; ++r) {
    const corvale::SeriesRow row = corvale::series_row(s, r);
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
  const Outcome whole = read_whole(text);
  check(whole.series.has_value() != whole.fault.has_value(), "neither a series nor a fault");

  const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
  const Outcome pieces = read_in_two(text, split);
  if (whole.fault) {
    check_fault_place(text, *whole.fault);
    check(pieces.fault && same_fault(*pieces.fault, *whole.fault), "pieces give another fault");
    return 0;
  }
  check_series(*whole.series);
  check(pieces.series && same_series(*pieces.series, *whole.series), "pieces give another series");

  if (const std::optional<std::string> again = written(*whole.series)) {
    const Outcome reread = read_whole(*again);
    check(reread.series && same_series(*reread.series, *whole.series), "written series reads back otherwise");
  }
  return 0;
}
