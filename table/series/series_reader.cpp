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
#include "table/series/series_reader.h"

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
      : builder_(file_name, options, sink),
        scanner_(options.delimiter, [this](const Place& at, std::string_view reason) { fail(at, reason); }),
        csv_(options.delimiter) {}

  // Reads the next bytes of the input.
  void feed(std::string_view bytes);

  // Ends the input; the series, or the input's first fault.
  Series finish();

  // The place the input has been read up to.
  const Place& place() const { return scanner_.place(); }

  [[noreturn]] void fail(const Place& at, std::string_view reason) const { builder_.fail(at, reason); }

 private:
  void feed_without_mark(std::string_view bytes);
  void parse(std::string_view segment, const Place& end_place);
  void take_field(std::string_view text);
  void end_row();

  static void on_field(void* bytes, std::size_t size, void* self);
  static void on_row_end(int terminator, void* self);
  template <class Action>
  void run_callback(Action action);

  SeriesBuilder builder_;
  SeriesScanner scanner_;
  CsvParser csv_;
  Place segment_end_place_;  // of the last byte of the segment being parsed
  std::exception_ptr callback_failure_;
};

void SeriesReader::State::on_field(void* bytes, std::size_t size, void* self) {
  auto* parser = static_cast<SeriesReader::State*>(self);
  parser->run_callback([&] { parser->take_field({static_cast<const char*>(bytes), size}); });
}

void SeriesReader::State::on_row_end(int terminator, void* self) {
  auto* parser = static_cast<SeriesReader::State*>(self);
  if (terminator == CSV_CR) parser->scanner_.carriage_return_ended_row(parser->segment_end_place_);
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
  std::string_view held;
  scanner_.take_mark(bytes, held);
  feed_without_mark(held);
  feed_without_mark(bytes);
}

void SeriesReader::State::feed_without_mark(std::string_view bytes) {
  while (!bytes.empty()) {
    const SeriesScanner::Segment segment = scanner_.next_segment(bytes);
    parse(bytes.substr(0, segment.size), segment.end_place);
    // Faults of the scan are reported after the bytes before them have
    // been parsed, so that the first fault in the file is the one named.
    if (segment.fault != SeriesScanner::Fault::none) fail(scanner_.place(), SeriesScanner::fault_text(segment.fault));
    bytes.remove_prefix(segment.size);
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
    fail({end_place.line, end_place.column - static_cast<long>(back), end_place.offset - back},
         segment[parsed] == '"' ? "a quote inside a field that does not begin with one"
                                : "a closing quote must be followed by a comma or the end of the line");
  }
  if (scanner_.is_in_field()) scanner_.check_field_length(scanner_.place());
}

void SeriesReader::State::take_field(std::string_view text) {
  scanner_.field_ended();
  scanner_.check_field_length(segment_end_place_);
  if (builder_.is_header_done())
    builder_.take_field(text, scanner_.field_place());
  else
    builder_.take_header_field(text, scanner_.field_place());
}

void SeriesReader::State::end_row() {
  scanner_.row_ended();
  if (builder_.is_header_done())
    builder_.end_row(segment_end_place_);
  else
    builder_.end_header();
}

Series SeriesReader::State::finish() {
  feed_without_mark(scanner_.held_at_end());
  scanner_.check_end();
  segment_end_place_ = scanner_.place();
  // A quoted field still open at the end is the one libcsv's strict end
  // refuses.
  if (csv_fini(&csv_.state, on_field, on_row_end, this) != 0) fail(scanner_.field_place(), "a quoted field is not closed");
  if (callback_failure_) std::rethrow_exception(callback_failure_);
  const Place& end = scanner_.place();
  if (!builder_.is_header_done()) fail(end, end.line == 1 ? "the file is empty" : "the file holds only blank lines");
  if (builder_.series().row_count == 0) fail(end, "the file has a header but no rows");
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
