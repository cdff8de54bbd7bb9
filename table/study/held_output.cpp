/*
 * Holds written bytes in a spool until release() sends them on behind a first text, after which
 * the same stream writes directly to the output.
 */
#include "table/study/held_output.h"

#include "table/study/row_sinks.h"

namespace corvale {

HeldOutput::HeldOutput(std::ostream& out) : out_(out), buffer_(out), stream_(&buffer_) {
  // A held write that fails is the spool's own fault, carried as it is.
  stream_.exceptions(std::ios::badbit);
}

void HeldOutput::release(std::string_view first) {
  // From here a failed write marks the stream bad instead of throwing.
  stream_.exceptions(std::ios::goodbit);
  TableOutput direct(out_);
  direct.write(first);
  Spool& held = buffer_.held();
  held.rewind();
  constexpr std::size_t piece_bytes = std::size_t{1} << 16;
  for (std::string_view piece = held.next_bytes(piece_bytes); !piece.empty(); piece = held.next_bytes(piece_bytes))
    direct.write(piece);
  direct.flush();
  // Switched only once the held bytes are out, so a throw above leaves the buffer still holding.
  buffer_.is_held = false;
}

std::streamsize HeldOutput::Buffer::xsputn(const char* bytes, std::streamsize count) {
  if (is_held) {
    held_.append({bytes, static_cast<std::size_t>(count)});
    return count;
  }
  out_.write(bytes, count);
  return out_ ? count : 0;
}

HeldOutput::Buffer::int_type HeldOutput::Buffer::overflow(int_type byte) {
  if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
  const char one = traits_type::to_char_type(byte);
  return xsputn(&one, 1) == 1 ? byte : traits_type::eof();
}

int HeldOutput::Buffer::sync() {
  // A flush while holding succeeds without touching the real output.
  if (is_held) return 0;
  out_.flush();
  return out_ ? 0 : -1;
}

}  // namespace corvale
