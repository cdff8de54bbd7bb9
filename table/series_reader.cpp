// The series reader: bytes are scanned once for their place (line, column,
// offset) and for what CSV itself cannot express (NUL bytes, line and field
// lengths, a carriage return without its line feed), and handed to libcsv
// in strict mode for the quoting rules; the fields libcsv reports go to the
// series builder with their places.
//
// libcsv reports a field when it reads the byte that ends it (the separator, a
// carriage return or a line feed) and gives no positions. So the input is
// handed over in segments that each end at the first such byte: a field
// reported while a segment is parsed ended at that segment's last byte,
// and began at the first byte the scan met after the previous field's end
// (after a row's end, line ends are skipped first, as libcsv skips blank
// lines). libcsv's own trimming of spaces is switched off, so that a label
// keeps every byte and a space around a quoted field is the fault RFC 4180
// makes it; the builder trims numbers and names.
//
// libcsv is C: its callbacks catch every exception and keep it, and the
// parse rethrows it once libcsv has returned.
#include "table/series_reader.h"

#include <csv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

namespace corvale {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

using Place = SeriesPlace;

// libcsv's parser, freed on every way out.
struct CsvParser {
  csv_parser state{};
  explicit CsvParser(char delimiter) {
    if (csv_init(&state, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
    csv_set_delim(&state, static_cast<unsigned char>(delimiter));
    csv_set_space_func(&state, [](unsigned char) { return 0; });
    // libcsv grows its field buffer by this much at a time: by its
    // default of 128 bytes, a long field costs a copy per 128 bytes.
    csv_set_blk_size(&state, series_field_limit_bytes);
  }
  ~CsvParser() { csv_free(&state); }
  CsvParser(const CsvParser&) = delete;
  CsvParser& operator=(const CsvParser&) = delete;
};

}  // namespace

class SeriesReader::State {
 public:
  State(std::string_view file_name, const SeriesOptions& options, SeriesSink* sink)
      : builder_(file_name, options, sink), delimiter_(options.delimiter), csv_(options.delimiter) {}

  // Reads the next bytes of the input.
  void feed(std::string_view bytes);

  // Ends the input; the series, or the input's first fault.
  Series finish();

  // The place the input has been read up to.
  const Place& place() const { return place_; }

  [[noreturn]] void fail(const Place& at, std::string_view reason) const { builder_.fail(at, reason); }

 private:
  bool is_field_end(char c) const { return c == delimiter_ || c == '\r' || c == '\n'; }
  // A byte that neither ends a field nor is a fault of the scan.
  bool is_plain(char c) const { return !is_field_end(c) && c != '\0'; }
  void feed_without_mark(std::string_view bytes);
  void scan_byte(char byte);
  void scan_plain_run(std::size_t run);
  void parse(std::string_view segment, const Place& end_place);
  void take_field(std::string_view text);
  void end_row();

  static void on_field(void* bytes, std::size_t size, void* self);
  static void on_row_end(int terminator, void* self);
  template <class Action>
  void run_callback(Action action);

  SeriesBuilder builder_;
  char delimiter_;
  CsvParser csv_;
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
  if (builder_.is_header_done())
    builder_.take_field(text, field_place_);
  else
    builder_.take_header_field(text, field_place_);
}

void SeriesReader::State::end_row() {
  is_awaiting_field_ = true;
  is_awaiting_row_ = true;
  if (builder_.is_header_done())
    builder_.end_row(segment_end_place_);
  else
    builder_.end_header();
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
  if (!builder_.is_header_done())
    fail(place_, place_.line == 1 ? "the file is empty" : "the file holds only blank lines");
  if (builder_.series().row_count == 0) fail(place_, "the file has a header but no rows");
  return builder_.series();
}

SeriesReader::SeriesReader(std::string_view file_name, const SeriesOptions& options, SeriesSink* sink)
    : state_(std::make_unique<State>(file_name, options, sink)) {}

SeriesReader::~SeriesReader() = default;

void SeriesReader::feed(std::string_view bytes) { state_->feed(bytes); }

Series SeriesReader::finish() { return state_->finish(); }

void SeriesReader::fail_where_reading_stopped(std::string_view reason) const { state_->fail(state_->place(), reason); }

Series read_series_text(std::string_view text, std::string_view file_name, const SeriesOptions& options,
                        SeriesSink* sink) {
  SeriesReader reader(file_name, options, sink);
  reader.feed(text);
  return reader.finish();
}

}  // namespace corvale
