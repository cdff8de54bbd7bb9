// The series reader: bytes are scanned once for their place (line, column,
// offset) and for what CSV itself cannot express (NUL bytes, line and field
// lengths, a carriage return without its line feed), and handed to libcsv
// in strict mode for the quoting rules.
//
// libcsv reports a field when it reads the byte that ends it (a comma, a
// carriage return or a line feed) and gives no positions. So the input is
// handed over in segments that each end at the first such byte: a field
// reported while a segment is parsed ended at that segment's last byte,
// and began at the first byte the scan met after the previous field's end
// (after a row's end, line ends are skipped first, as libcsv skips blank
// lines). libcsv's own trimming of spaces is switched off, so that a label
// keeps every byte and a space around a quoted field is the fault RFC 4180
// makes it; numbers and names are trimmed here.
//
// libcsv is C: its callbacks catch every exception and keep it, and the
// parse rethrows it once libcsv has returned.
#include "table/series_reader.h"

#include <csv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

namespace corvale {
namespace {

// Bytes read from a file at a time.
constexpr std::size_t read_chunk_bytes = 65536;

// Most bytes of a field or name quoted in a message.
constexpr std::size_t shown_text_bytes = 40;

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Where a byte stands in the input.
struct Place {
  long line = 1;           // 1-based
  long column = 1;         // 1-based byte in the line
  std::size_t offset = 0;  // bytes of the input before it
};

// What a header field names.
enum class ColumnKind { label, input, hours };

struct Column {
  ColumnKind kind;
  const OperatorInput* input;  // kind input: which one
  std::size_t slot;            // kind input: its index in Series::inputs
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_field_end(char c) { return c == ',' || c == '\r' || c == '\n'; }

// A byte that neither ends a field nor is a fault of the scan.
bool is_plain(char c) { return !is_field_end(c) && c != '\0'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// A field's text for a message: in single quotes, control bytes escaped
// (so the message stays one line), cut after shown_text_bytes bytes.
std::string shown(std::string_view text) {
  std::string out = "'";
  for (std::size_t i = 0; i < text.size() && i < shown_text_bytes; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != 0x7f) {
      out += text[i];
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    }
  }
  if (text.size() > shown_text_bytes) out += "...";
  out += "'";
  return out;
}

std::string column_names() {
  std::string names = "an optional label first, then any of ";
  for (const OperatorInput& input : operator_inputs()) names += std::string(input.name) + ", ";
  names += "and ";
  names += series_hours_column;
  return names;
}

// A trimmed field read as a number of type T (float: the nearest single),
// or the reason it is none. An optional leading '+' is allowed.
template <class T>
std::optional<T> read_number(std::string_view text, std::string_view what, std::string& why) {
  T value{};
  switch (read_decimal(text, value)) {
    case DecimalFault::none: return value;
    case DecimalFault::empty: why = "an empty field where " + std::string(what) + " needs a number"; break;
    case DecimalFault::beyond_range:
      why = shown(text) + " is beyond the range of a " + (sizeof(T) == sizeof(float) ? "single" : "double") + " for " +
            std::string(what);
      break;
    case DecimalFault::not_a_number:
      why = shown(text) + (std::isfinite(value) ? " is not a number for " : " is not a finite number for ") + std::string(what);
      break;
  }
  return std::nullopt;
}

// libcsv's parser, freed on every way out.
struct CsvParser {
  csv_parser state{};
  CsvParser() {
    if (csv_init(&state, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
    csv_set_space_func(&state, [](unsigned char) { return 0; });
    // libcsv grows its field buffer by this much at a time: by its
    // default of 128 bytes, a long field costs a copy per 128 bytes.
    csv_set_blk_size(&state, series_field_limit_bytes);
  }
  ~CsvParser() { csv_free(&state); }
  CsvParser(const CsvParser&) = delete;
  CsvParser& operator=(const CsvParser&) = delete;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

class SeriesReader::State {
 public:
  explicit State(std::string_view file_name) : file_name_(file_name) {}

  // Reads the next bytes of the input.
  void feed(std::string_view bytes);

  // Ends the input; the series, or the input's first fault.
  Series finish();

  // The place the input has been read up to.
  const Place& place() const { return place_; }

  [[noreturn]] void fail(const Place& at, std::string_view reason) const {
    throw SeriesError(file_name_, at.line, at.column, at.offset, reason);
  }

 private:
  void feed_without_mark(std::string_view bytes);
  void scan_byte(char byte);
  void scan_plain_run(std::size_t run);
  void parse(std::string_view segment, const Place& end_place);
  void take_field(std::string_view text);
  void end_row();
  void take_header_field(std::string_view text);
  void end_header();
  void take_value(const Column& column, std::string_view text);

  static void on_field(void* bytes, std::size_t size, void* self);
  static void on_row_end(int terminator, void* self);
  template <class Action>
  void run_callback(Action action);

  std::string file_name_;
  CsvParser csv_;
  Series series_;
  std::vector<Column> columns_;     // the header, field by field
  bool is_header_done_ = false;
  std::size_t field_index_ = 0;     // fields of the current row taken so far
  Place place_;                     // of the next byte to scan
  Place field_place_;               // where the current field began
  Place segment_end_place_;         // of the last byte of the segment being parsed
  bool is_awaiting_field_ = true;   // no field has begun since the last one ended
  bool is_awaiting_row_ = true;     // ... and that was the end of a row (or the input began)
  std::optional<Place> lone_cr_;    // a carriage return outside a field, until its line feed
  std::size_t line_bytes_ = 0;      // bytes of the current line so far, carriage returns not counted
  std::size_t mark_bytes_seen_ = 0; // bytes of a byte-order mark held back at the start
  bool is_past_start_ = false;      // the byte-order mark has been looked for
  std::exception_ptr callback_failure_;
};

void SeriesReader::State::on_field(void* bytes, std::size_t size, void* self) {
  auto* parser = static_cast<SeriesReader::State*>(self);
  parser->run_callback([&] { parser->take_field({static_cast<const char*>(bytes), size}); });
}

void SeriesReader::State::on_row_end(int terminator, void* self) {
  auto* parser = static_cast<SeriesReader::State*>(self);
  if (terminator == CSV_CR) parser->lone_cr_ = parser->segment_end_place_;
  parser->run_callback([&] { parser->end_row(); });
}

template <class Action>
void SeriesReader::State::run_callback(Action action) {
  if (callback_failure_) return;
  try {
    action();
  } catch (...) {
    callback_failure_ = std::current_exception();
  }
}

void SeriesReader::State::feed(std::string_view bytes) {
  // The mark is held back byte by byte: a file may begin with part of it.
  while (!is_past_start_ && !bytes.empty()) {
    if (bytes.front() != byte_order_mark[mark_bytes_seen_]) {
      is_past_start_ = true;
      feed_without_mark(byte_order_mark.substr(0, mark_bytes_seen_));
      break;
    }
    bytes.remove_prefix(1);
    if (++mark_bytes_seen_ == byte_order_mark.size()) {
      is_past_start_ = true;
      place_.offset = byte_order_mark.size();  // the column stays 1: no editor shows the mark
    }
  }
  feed_without_mark(bytes);
}

void SeriesReader::State::feed_without_mark(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t size = 0;
    Place end_place = place_;
    while (size < bytes.size()) {
      // Most bytes are plain: scanned a run at a time, up to the line limit.
      std::size_t run = 0;
      const std::size_t run_limit = std::min(bytes.size() - size, series_line_limit_bytes - line_bytes_);
      while (run < run_limit && is_plain(bytes[size + run])) ++run;
      if (run > 0) {
        scan_plain_run(run);
        size += run;
        end_place = {place_.line, place_.column - 1, place_.offset - 1};
        continue;
      }
      const char byte = bytes[size];
      // Faults of the scan are reported after the bytes before them have
      // been parsed, so that the first fault in the file is the one named.
      if (byte == '\0' || (line_bytes_ == series_line_limit_bytes && byte != '\n' && byte != '\r')) {
        parse(bytes.substr(0, size), end_place);
        fail(place_, byte == '\0' ? "a NUL byte" : "a line longer than " + std::to_string(series_line_limit_bytes) + " bytes");
      }
      end_place = place_;
      scan_byte(byte);
      ++size;
      if (is_field_end(byte)) break;
    }
    parse(bytes.substr(0, size), end_place);
    bytes.remove_prefix(size);
  }
}

// scan_byte for `run` plain bytes (none ends a line) at once.
void SeriesReader::State::scan_plain_run(std::size_t run) {
  if (lone_cr_) fail(*lone_cr_, "a carriage return not followed by a line feed");
  if (is_awaiting_field_) {
    field_place_ = place_;
    is_awaiting_field_ = false;
  }
  place_.offset += run;
  place_.column += static_cast<long>(run);
  line_bytes_ += run;
}

// Keeps the place, notes where a field begins, and checks line ends.
void SeriesReader::State::scan_byte(char byte) {
  if (lone_cr_) {
    if (byte != '\n') fail(*lone_cr_, "a carriage return not followed by a line feed");
    lone_cr_.reset();
  }
  if (is_awaiting_field_ && !(is_awaiting_row_ && (byte == '\r' || byte == '\n'))) {
    field_place_ = place_;
    is_awaiting_field_ = false;
  }
  if (is_awaiting_row_ && is_awaiting_field_ && byte == '\r') lone_cr_ = place_;
  ++place_.offset;
  if (byte == '\n') {
    ++place_.line;
    place_.column = 1;
    line_bytes_ = 0;
  } else {
    ++place_.column;
    if (byte != '\r') ++line_bytes_;
  }
}

// Hands a segment to libcsv; `end_place` is the place of its last byte.
void SeriesReader::State::parse(std::string_view segment, const Place& end_place) {
  if (segment.empty()) return;
  segment_end_place_ = end_place;
  const std::size_t parsed = csv_parse(&csv_.state, segment.data(), segment.size(), on_field, on_row_end, this);
  if (callback_failure_) std::rethrow_exception(callback_failure_);
  if (parsed < segment.size()) {
    if (csv_error(&csv_.state) != CSV_EPARSE) throw std::bad_alloc();
    // The segment's bytes before the last all lie on one line.
    const std::size_t back = segment.size() - 1 - parsed;
    fail({end_place.line, end_place.column - static_cast<long>(back), end_place.offset - back}, segment[parsed] == '"' ? "a quote inside a field that does not begin with one"
                                    : "a closing quote must be followed by a comma or the end of the line");
  }
  if (!is_awaiting_field_ && place_.offset - field_place_.offset > series_field_limit_bytes)
    fail(field_place_, "a field longer than " + std::to_string(series_field_limit_bytes) + " bytes");
}

void SeriesReader::State::take_field(std::string_view text) {
  is_awaiting_field_ = true;
  is_awaiting_row_ = false;
  if (segment_end_place_.offset - field_place_.offset > series_field_limit_bytes)
    fail(field_place_, "a field longer than " + std::to_string(series_field_limit_bytes) + " bytes");
  if (!is_header_done_) {
    take_header_field(text);
  } else {
    if (field_index_ == columns_.size())
      fail(field_place_, "more fields than the " + std::to_string(columns_.size()) + " of the header");
    if (field_index_ == 0) {
      ++series_.row_count;
      series_.values.resize(series_.values.size() + series_.inputs.size());
      if (series_.has_hours) series_.hours.push_back(1.0);
    }
    take_value(columns_[field_index_], text);
  }
  ++field_index_;
}

void SeriesReader::State::end_row() {
  is_awaiting_field_ = true;
  is_awaiting_row_ = true;
  if (is_header_done_ && field_index_ != columns_.size())
    fail(segment_end_place_, std::to_string(field_index_) + (field_index_ == 1 ? " field" : " fields") +
                                 " where the header has " + std::to_string(columns_.size()));
  if (!is_header_done_) end_header();
  is_header_done_ = true;
  field_index_ = 0;
}

// Inputs are kept in the order of operator_inputs(), whatever the order of
// the columns, so that a series does not depend on it.
void SeriesReader::State::end_header() {
  for (const OperatorInput& input : operator_inputs())
    for (Column& column : columns_)
      if (column.input == &input) {
        column.slot = series_.inputs.size();
        series_.inputs.push_back(&input);
      }
}

void SeriesReader::State::take_header_field(std::string_view text) {
  const std::string_view name = trimmed(text);
  if (const OperatorInput* input = find_operator_input(name)) {
    for (const Column& column : columns_)
      if (column.input == input) fail(field_place_, "column " + shown(name) + " appears twice in the header");
    columns_.push_back({ColumnKind::input, input, 0});
  } else if (name == series_hours_column) {
    if (series_.has_hours) fail(field_place_, "column " + shown(name) + " appears twice in the header");
    columns_.push_back({ColumnKind::hours, nullptr, 0});
    series_.has_hours = true;
  } else if (field_index_ == 0) {
    columns_.push_back({ColumnKind::label, nullptr, 0});
    series_.has_label = true;
    series_.label_header = std::string(text);
  } else {
    fail(field_place_, "unknown column " + shown(name) + " (the columns are " + column_names() + ")");
  }
}

void SeriesReader::State::take_value(const Column& column, std::string_view text) {
  std::string why;
  switch (column.kind) {
    case ColumnKind::label:
      series_.labels += text;
      series_.label_ends.push_back(series_.labels.size());
      return;
    case ColumnKind::hours: {
      const std::optional<double> hours = read_number<double>(trimmed(text), series_hours_column, why);
      if (!hours) fail(field_place_, why);
      if (!(*hours > 0)) fail(field_place_, std::string(series_hours_column) + " " + shown(trimmed(text)) + " is not above 0");
      series_.hours.back() = *hours;
      return;
    }
    case ColumnKind::input: {
      const OperatorInput& input = *column.input;
      const std::optional<float> value = read_number<float>(trimmed(text), input.name, why);
      if (!value) fail(field_place_, why);
      if (!is_within_limits(input, *value))
        fail(field_place_, std::string(input.name) + " " + shown(trimmed(text)) + " is outside its limits: it must be " +
                               std::string(input.limits_text));
      series_.values[series_.values.size() - series_.inputs.size() + column.slot] = *value;
      return;
    }
  }
}

Series SeriesReader::State::finish() {
  if (!is_past_start_) {
    is_past_start_ = true;
    feed_without_mark(byte_order_mark.substr(0, mark_bytes_seen_));
  }
  if (lone_cr_) fail(*lone_cr_, "a carriage return not followed by a line feed");
  segment_end_place_ = place_;
  // A quoted field still open at the end is the one libcsv's strict end
  // refuses.
  if (csv_fini(&csv_.state, on_field, on_row_end, this) != 0) fail(field_place_, "a quoted field is not closed");
  if (callback_failure_) std::rethrow_exception(callback_failure_);
  if (!is_header_done_) fail(place_, place_.line == 1 ? "the file is empty" : "the file holds only blank lines");
  if (series_.row_count == 0) fail(place_, "the file has a header but no rows");
  return std::move(series_);
}

SeriesError::SeriesError(std::string_view file, long line, long column, std::size_t offset, std::string_view reason)
    : TableUsageError(line == 0 ? std::string(file) + ": " + std::string(reason)
                                : std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                                      std::string(reason)),
      line(line),
      column(column),
      offset(offset),
      reason(reason) {}

SeriesRow series_row(const Series& series, std::size_t row) {
  SeriesRow r{};
  const std::size_t n = series.inputs.size();
  r.values = std::span<const float>(series.values).subspan(row * n, n);
  r.hours = series.has_hours ? series.hours[row] : 1.0;
  if (series.has_label) {
    const std::size_t begin = row == 0 ? 0 : series.label_ends[row - 1];
    r.label = std::string_view(series.labels).substr(begin, series.label_ends[row] - begin);
  }
  return r;
}

void set_series_inputs(PlantState& s, const Series& series, std::size_t row) {
  const std::size_t n = series.inputs.size();
  for (std::size_t i = 0; i < n; ++i) s.*series.inputs[i]->field = Single(series.values[row * n + i]);
}

SeriesReader::SeriesReader(std::string_view file_name) : state_(std::make_unique<State>(file_name)) {}

SeriesReader::~SeriesReader() = default;

void SeriesReader::feed(std::string_view bytes) { state_->feed(bytes); }

Series SeriesReader::finish() { return state_->finish(); }

Series read_series(std::FILE* in, std::string_view file_name) {
  SeriesReader::State parser(file_name);
  std::unique_ptr<char[]> chunk(new char[read_chunk_bytes]);
  for (;;) {
    const std::size_t size = std::fread(chunk.get(), 1, read_chunk_bytes, in);
    if (size > 0) parser.feed({chunk.get(), size});
    if (size < read_chunk_bytes) {
      if (std::ferror(in)) parser.fail(parser.place(), std::string("cannot be read: ") + std::strerror(errno));
      if (std::feof(in)) break;
    }
  }
  return parser.finish();
}

Series read_series_file(const std::string& path) {
  if (path == "-") return read_series(stdin, series_stdin_name);
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw SeriesError(path, 0, 0, 0, std::string("cannot be opened: ") + std::strerror(errno));
  return read_series(file.get(), path);
}

Series read_series_text(std::string_view text, std::string_view file_name) {
  SeriesReader reader(file_name);
  reader.feed(text);
  return reader.finish();
}

}  // namespace corvale
