// The byte scanner of a series file: every byte's place (line, column,
// offset), and what CSV itself cannot express: a NUL byte, a line or a
// field over its limit, a carriage return without its line feed, and a
// UTF-8 byte-order mark at the very start, which is no column.
//
// The scanner cuts the input into segments that each end at the first
// byte that ends a field (the separator, a carriage return, a line feed),
// for the CSV parser, which reports a field only when it reads that byte
// and gives no places: a field reported while a segment is parsed ended at
// the segment's last byte, and began where the scanner saw its first
// byte. The parser tells the scanner when a field or a row has ended.
// Faults are SeriesError at their place, thrown through `fail`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "table/series/series_builder.h"

namespace corvale {

// Longest line, and longest field as written, that a series file may hold.
constexpr std::size_t series_line_limit_bytes = 65536;
constexpr std::size_t series_field_limit_bytes = 65536;
// A line end that CSV does not know.
constexpr std::string_view lone_cr_text = "a carriage return not followed by a line feed";

class SeriesScanner {
 public:
  // `fail` throws the SeriesError of a reason at a place.
  using Fail = std::function<void(const SeriesPlace&, std::string_view)>;
  SeriesScanner(char delimiter, Fail fail) : delimiter_(delimiter), fail_(std::move(fail)) {}

  // Takes the bytes a byte-order mark may begin with; what follows the
  // mark (or all of `bytes`, when they are no mark) is left in `bytes`,
  // and `held` is set to bytes held back that turned out no mark.
  void take_mark(std::string_view& bytes, std::string_view& held);
  // At the end of the input: the bytes held back as the start of a mark.
  std::string_view held_at_end();

  // The next segment of `bytes`: its length, up to and including the first
  // byte that ends a field, and the place of its last byte. A fault byte
  // is left out of the segment and named in `fault`, to be reported once
  // the bytes before it have been parsed.
  enum class Fault { none, nul_byte, long_line };
  struct Segment {
    std::size_t size;
    SeriesPlace end_place;
    Fault fault;  // at place()
  };
  // Inline, with the scanning it does: it runs once a field.
  Segment next_segment(std::string_view bytes);
  // What a fault of the scan says.
  static std::string fault_text(Fault fault);

  // What the parser reports: a field has ended, and a row has.
  void field_ended() {
    is_awaiting_field_ = true;
    is_awaiting_row_ = false;
  }
  void row_ended() {
    is_awaiting_field_ = true;
    is_awaiting_row_ = true;
  }
  // The row ended at a carriage return, at `at`: a line feed must follow.
  void carriage_return_ended_row(const SeriesPlace& at) { lone_cr_ = at; }

  // A field open at `now`: a fault once it has grown over its limit.
  void check_field_length(const SeriesPlace& now) const {
    if (now.offset - field_place_.offset > series_field_limit_bytes) fail_long_field();
  }
  // At the end of the input: a carriage return still waiting.
  void check_end() const;

  const SeriesPlace& place() const { return place_; }              // of the next byte
  const SeriesPlace& field_place() const { return field_place_; }  // where the current field began
  bool is_in_field() const { return !is_awaiting_field_; }

 private:
  bool is_field_end(char c) const { return c == delimiter_ || c == '\r' || c == '\n'; }
  // A byte that neither ends a field nor is a fault of the scan.
  bool is_plain(char c) const { return !is_field_end(c) && c != '\0'; }
  void scan_byte(char byte);
  void scan_plain_run(std::size_t run);
  [[noreturn]] void fail_long_field() const;

  char delimiter_;
  Fail fail_;
  SeriesPlace place_;               // of the next byte to scan
  SeriesPlace field_place_;         // where the current field began
  bool is_awaiting_field_ = true;   // no field has begun since the last one ended
  bool is_awaiting_row_ = true;     // ... and that was the end of a row (or the input began)
  std::optional<SeriesPlace> lone_cr_;  // a carriage return outside a field, until its line feed
  std::size_t line_bytes_ = 0;      // bytes of the current line so far, carriage returns not counted
  std::size_t mark_bytes_seen_ = 0; // bytes of a byte-order mark held back at the start
  bool is_past_start_ = false;      // the byte-order mark has been looked for
};


// scan_byte for `run` plain bytes (none ends a line) at once.
inline void SeriesScanner::scan_plain_run(std::size_t run) {
  if (lone_cr_) fail_(*lone_cr_, lone_cr_text);
  if (is_awaiting_field_) {
    field_place_ = place_;
    is_awaiting_field_ = false;
  }
  place_.offset += run;
  place_.column += static_cast<long>(run);
  line_bytes_ += run;
}

// Keeps the place, notes where a field begins, and checks line ends.
inline void SeriesScanner::scan_byte(char byte) {
  if (lone_cr_) {
    if (byte != '\n') fail_(*lone_cr_, lone_cr_text);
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

inline SeriesScanner::Segment SeriesScanner::next_segment(std::string_view bytes) {
  Segment segment{0, place_, Fault::none};
  while (segment.size < bytes.size()) {
    // Most bytes are plain: scanned a run at a time, up to the line limit.
    std::size_t run = 0;
    const std::size_t run_limit = std::min(bytes.size() - segment.size, series_line_limit_bytes - line_bytes_);
    while (run < run_limit && is_plain(bytes[segment.size + run])) ++run;
    if (run > 0) {
      scan_plain_run(run);
      segment.size += run;
      segment.end_place = {place_.line, place_.column - 1, place_.offset - 1};
      continue;
    }
    const char byte = bytes[segment.size];
    if (byte == '\0') {
      segment.fault = Fault::nul_byte;
      return segment;
    }
    if (line_bytes_ == series_line_limit_bytes && byte != '\n' && byte != '\r') {
      segment.fault = Fault::long_line;
      return segment;
    }
    segment.end_place = place_;
    scan_byte(byte);
    ++segment.size;
    if (is_field_end(byte)) break;
  }
  return segment;
}

}  // namespace corvale
