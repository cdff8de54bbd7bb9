// Fuzz target for the terminal input decoder: any bytes, in any reads, at
// any times.
//
// Input: one byte choosing the dialect (bit 0: the Linux console), then
// records of a time step in milliseconds (one byte, 0 to 255), a length
// (one byte) and that many bytes of terminal input, read at the time
// reached; a record cut short by the end of the input takes what is left.
// A reference decoder is fed the same bytes with every read of a burst
// joined into one, a burst being the reads that follow each other within
// the escape timeout.
//
// Checked: the decoder never crashes, never reports more inputs than it
// was given bytes, and never names a deadline that has already passed
// (the reader would spin on it); every key press is a key of the PC
// keyboard (a scan-code set 1 make code, or a character with no key) and an
// Alt combination carries no character; the result does not depend on how
// a burst was split into reads; once the escape timeout has passed after
// the last byte nothing waits any more, and the next key decodes as if the
// decoder were new.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "services/terminal/input_decoder.h"

namespace {

using corvale::InputDecoder;
using corvale::KeyPress;
using corvale::TerminalInput;

constexpr std::uint8_t highest_make_code = 0x58;  // F12
constexpr std::int64_t start_ms = 1'000'000;      // a steady clock well past zero

void require(bool holds) {
  if (!holds) std::abort();
}

void check_keys(const std::vector<TerminalInput>& inputs) {
  for (const TerminalInput& input : inputs) {
    const KeyPress* key = std::get_if<KeyPress>(&input);
    if (!key) continue;
    require(key->scan_code <= highest_make_code);
    require(key->scan_code != 0 || key->char_code != 0);
    require(!(key->flags & corvale::key_flag::alt) || key->char_code == 0);
  }
}

void check_deadline(const InputDecoder& decoder, std::int64_t now_ms) {
  if (auto due = decoder.deadline_ms()) {
    require(*due > now_ms);
    require(*due <= now_ms + InputDecoder::escape_timeout_ms);
  }
}

struct Record {
  std::int64_t step_ms;
  std::string_view bytes;
};

std::vector<Record> parse_records(const std::uint8_t* data, std::size_t size) {
  std::vector<Record> records;
  std::size_t at = 0;
  while (at < size) {
    std::int64_t step = data[at++];
    std::size_t length = at < size ? data[at++] : 0;
    if (length > size - at) length = size - at;
    records.push_back({step, std::string_view(reinterpret_cast<const char*>(data + at), length)});
    at += length;
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  auto dialect = (data[0] & 1) ? corvale::KeyDialect::linux_console : corvale::KeyDialect::general;
  std::vector<Record> records = parse_records(data + 1, size - 1);

  InputDecoder decoder(dialect), reference(dialect);
  std::vector<TerminalInput> out, expected;
  std::string burst;
  std::int64_t burst_ms = start_ms;
  std::int64_t now = start_ms;
  std::int64_t last_input_ms = start_ms;
  std::size_t bytes_fed = 0;
  for (const Record& r : records) {
    now += r.step_ms;
    decoder.feed(r.bytes, now, out);
    check_deadline(decoder, now);
    if (now >= last_input_ms + InputDecoder::escape_timeout_ms) {
      if (!burst.empty()) reference.feed(burst, burst_ms, expected);
      burst.clear();
      reference.advance(now, expected);
    }
    if (!r.bytes.empty()) {
      burst.append(r.bytes);
      burst_ms = now;
      last_input_ms = now;
      bytes_fed += r.bytes.size();
    }
    require(out.size() <= bytes_fed);
  }

  std::int64_t settled_ms = last_input_ms + InputDecoder::escape_timeout_ms;
  decoder.advance(settled_ms, out);
  if (!burst.empty()) reference.feed(burst, burst_ms, expected);
  reference.advance(settled_ms, expected);
  require(!decoder.deadline_ms());
  require(!reference.deadline_ms());
  require(out.size() <= bytes_fed);
  check_keys(out);
  require(out == expected);

  std::vector<TerminalInput> next;
  decoder.feed("a", settled_ms + 1, next);
  require(next.size() == 1 && std::get<KeyPress>(next[0]) == (KeyPress{0x1E, 0, 'a'}));
  return 0;
}
