/*
 * Rewrites arbitrary bytes as text for one terminal line, in a single pass from the left. Each
 * step copies a printable byte or a whole well-formed character, or writes an escape, then moves
 * past exactly the bytes it dealt with. The length-limited form picks its cut on the original
 * bytes first and passes the shorter piece through the same pass.
 */
#include "services/shown_text.h"

namespace corvale {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The bytes of the well-formed UTF-8 character beyond ASCII at the start
// of `rest`, or 0: no overlong form, no surrogate, nothing above U+10FFFF.
std::size_t character_bytes(std::string_view rest) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char second_low = 0x80, second_high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    // The second byte's range carries the finer rules: e0 80 to e0 9f would be overlong, and ed a0
    // onwards would be surrogates.
    if (lead == 0xe0) second_low = 0xa0;
    if (lead == 0xed) second_high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) second_low = 0x90;
    if (lead == 0xf4) second_high = 0x8f;
  } else {
    return 0;
  }
  // The size test comes first, so a character truncated at the end of the input is refused before
  // at(1) reads past it.
  if (rest.size() < length || at(1) < second_low || at(1) > second_high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (!is_continuation(at(i))) return 0;
  return length;
}

bool is_c1_control(std::string_view character) {
  return character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xc2 &&
         static_cast<unsigned char>(character[1]) <= 0x9f;
}

void append_hex(std::string& out, unsigned char byte) {
  constexpr std::string_view digits = "0123456789abcdef";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0x0f];
}

}  // namespace

std::string shown_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7f) {
      out += bytes[i++];
      continue;
    }
    switch (byte) {
      case '\t': out += "\\t"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      default: break;
    }
    const std::size_t length = byte >= 0x80 ? character_bytes(bytes.substr(i)) : 0;
    const std::string_view character = bytes.substr(i, length);
    if (length > 0 && !is_c1_control(character)) {
      out += character;
    } else {
      // A malformed byte is escaped alone, so the next one can still start a character: c3 41
      // gives \xc3A.
      for (std::size_t k = 0; k < (length > 0 ? length : 1); ++k) append_hex(out, static_cast<unsigned char>(bytes[i + k]));
    }
    i += length > 0 ? length : 1;
  }
  return out;
}

std::string shown_text(std::string_view bytes, std::size_t most_bytes) {
  if (bytes.size() <= most_bytes) return shown_text(bytes);
  std::size_t cut = most_bytes;
  // With "a", c3, a9, 21 and a limit of 2, bytes[2] is a continuation, so the cut moves to 1.
  for (int back = 0; back < 3 && cut > 0 && is_continuation(static_cast<unsigned char>(bytes[cut])); ++back) --cut;
  return shown_text(bytes.substr(0, cut)) + "...";
}

std::size_t shown_columns(std::string_view shown) {
  std::size_t columns = 0;
  for (char c : shown)
    if (!is_continuation(static_cast<unsigned char>(c))) ++columns;
  return columns;
}

}  // namespace corvale
