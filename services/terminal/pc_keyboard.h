// The PC keyboard as terminal input is mapped onto it: the US layout's key
// positions (scan-code set 1 make codes) and the ordinary keyboard
// translation that turns a key and the shift state into a character code.
//
// Terminals report keys as characters; the key model wants physical keys.
// `key_of_char` finds the key that types an ASCII character on the US layout
// and whether Shift was needed for it; `pc_char_code` goes the other way,
// from a key and the PC flag byte to the character the PC would deliver (0
// for keys without one: function keys, cursor keys, any Alt combination).
// Only the keys a terminal can report are covered; the numeric keypad keeps
// its own scan codes so that Alt with a keypad digit is not Alt with a
// top-row digit.
#pragma once

#include <cstdint>

#include "services/key_press.h"

namespace corvale {

struct CharKey {
  std::uint8_t scan_code;  // 0: no key of the US layout types it
  bool needs_shift;        // typed with Shift held ('A', '!', '{')
};

// The key that types ASCII character `ch` (0x20 to 0x7E) on the US layout.
CharKey key_of_char(char32_t ch);

// The character code the PC keyboard translation gives for the key with
// scan code `scan_code` under the flag byte `flags`.
std::uint8_t pc_char_code(std::uint8_t scan_code, std::uint8_t flags);

// The key press for one ASCII control or printable byte as a terminal sends
// it without modifiers other than those the byte itself implies (a control
// byte implies Ctrl; an upper-case letter is read as Caps Lock on, since the
// terminal cannot tell it from Shift). Ctrl-C is Ctrl-Break.
KeyPress key_of_byte(std::uint8_t byte);

// `key` pressed with Alt as well: the flag is added and, as on the PC, an
// Alt combination carries no character.
KeyPress with_alt(KeyPress key);

}  // namespace corvale
