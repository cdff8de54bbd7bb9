// Terminal input decoded into PC key presses and the terminal's replies.
//
// A terminal sends keys as bytes: printable characters, control bytes, and
// escape sequences for function keys, cursor keys and modified keys, in
// several dialects (xterm and VTE, tmux and screen, the Linux console, rxvt,
// xterm's modifyOtherKeys, the progressive keyboard protocol's CSI u form),
// with Alt as an Esc prefix or as the eighth bit. The decoder is a pure
// function of the bytes and of the time they arrived: a lone Esc, or any
// other prefix that could still grow into a longer sequence, waits
// `escape_timeout_ms` for more bytes; when the time is up a lone Esc becomes
// the Esc key and an unfinished sequence is dropped whole.
//
// Replies to the program's own queries (mode status, keyboard protocol
// flags, device attributes) come out as `TerminalReply`, never as keys.
// Unknown and malformed sequences are consumed and produce nothing, an
// overlong one up to its final byte, however long; a malformed sequence
// never swallows the bytes of the key after it.
//
// A sequence is at most 64 bytes long, from its Esc to its final byte (an
// Alt prefix's Esc not counted). One that has not ended by its 64th byte is
// overlong, and that is decided at the 64th byte without looking at the
// 65th, so it is the same whether the 65th comes in the same read or a
// later one. The rest of an overlong sequence is read by the grammar of a
// short one: it ends at the byte that would end a short one in the same
// place (rxvt's '$' right after the parameters included), and a byte that
// would cut a short one short cuts it short too and is decoded as itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "services/key_press.h"

namespace corvale {

// Where terminals disagree on a sequence, which reading to take. The Linux
// console numbers its shifted function keys differently from rxvt.
enum class KeyDialect { general, linux_console };

// The dialect for the value of TERM.
KeyDialect dialect_for_term(std::string_view term);

enum class ReplyKind {
  mode_status,        // CSI ? mode ; value $ y
  keyboard_flags,     // CSI ? flags u
  device_attributes,  // CSI ? ... c
};

struct TerminalReply {
  ReplyKind kind;
  int mode = 0;   // mode_status: the mode the reply is about
  int value = 0;  // mode_status: 0 unknown, 1 set, 2 reset, 3 always set, 4 always reset; keyboard_flags: the flags
  bool operator==(const TerminalReply&) const = default;
};

using TerminalInput = std::variant<KeyPress, TerminalReply>;

class InputDecoder {
 public:
  static constexpr std::int64_t escape_timeout_ms = 50;

  // The part of an overlong sequence the next byte falls in, which decides
  // whether that byte still belongs to it. Named here only for the state
  // below; nothing outside the decoder needs it.
  enum class OverlongPart : std::uint8_t {
    none,                   // not inside an overlong sequence
    csi_parameters,         // CSI without a leader: rxvt's '$' may still end it
    csi_leader_parameters,  // CSI with a leader ('<', '=', '>', '?')
    csi_intermediates,
    ss3_parameters,
  };

  explicit InputDecoder(KeyDialect dialect = KeyDialect::general) : dialect_(dialect) {}

  // Decodes `bytes`, which arrived at `now_ms`, appending what they complete
  // to `out` in arrival order. A prefix left waiting from earlier input whose
  // time is up at `now_ms` is settled first.
  void feed(std::string_view bytes, std::int64_t now_ms, std::vector<TerminalInput>& out);

  // Settles a waiting prefix whose time is up at `now_ms`.
  void advance(std::int64_t now_ms, std::vector<TerminalInput>& out);

  // When the waiting prefix times out; none when nothing waits.
  std::optional<std::int64_t> deadline_ms() const;

 private:
  void decode(bool timed_out, std::vector<TerminalInput>& out);

  KeyDialect dialect_;
  std::string pending_;  // bytes of a sequence not yet complete
  OverlongPart overlong_part_ = OverlongPart::none;  // inside an overlong sequence, dropped up to its final byte
  std::int64_t last_input_ms_ = 0;
};

}  // namespace corvale
