// A key press as the PC keyboard reports it.
//
// The terminal back end decodes terminal input into these; the keyboard
// service classifies them. `flags` is the PC keyboard flag byte at the time
// of the press: bit 0 right Shift, bit 1 left Shift, bit 2 Ctrl, bit 3 Alt,
// bit 4 Scroll Lock on, bit 5 Num Lock on, bit 6 Caps Lock on, bit 7 Insert
// on. `scan_code` is the make code of scan-code set 1. `char_code` is what the
// ordinary keyboard translation produces for the key and shift state: the
// character, or 0 for a keystroke without one (function keys, cursor keys,
// Alt combinations), which is then read as NUL followed by the scan code.
#pragma once

#include <cstdint>

namespace corvale {

// The bits of the flag byte, and the combinations the key model tests.
namespace key_flag {
constexpr std::uint8_t right_shift = 0x01;
constexpr std::uint8_t left_shift = 0x02;
constexpr std::uint8_t ctrl = 0x04;
constexpr std::uint8_t alt = 0x08;
constexpr std::uint8_t scroll_lock = 0x10;
constexpr std::uint8_t num_lock = 0x20;
constexpr std::uint8_t caps_lock = 0x40;
constexpr std::uint8_t insert = 0x80;
constexpr std::uint8_t both_shifts = left_shift | right_shift;
constexpr std::uint8_t shift_ctrl_alt = both_shifts | ctrl | alt;
constexpr std::uint8_t locks = scroll_lock | num_lock | caps_lock;
}  // namespace key_flag

// Scan codes (set 1 make codes) of the keys the program and its terminal
// mapping name; the typing keys' full table is in the terminal back end.
namespace scan {
constexpr std::uint8_t esc = 0x01;
constexpr std::uint8_t digit_1 = 0x02;  // top row 1 to 9 are 0x02 to 0x0A, 0 is 0x0B
constexpr std::uint8_t digit_2 = 0x03;
constexpr std::uint8_t digit_3 = 0x04;
constexpr std::uint8_t digit_4 = 0x05;
constexpr std::uint8_t digit_5 = 0x06;
constexpr std::uint8_t backspace = 0x0E;
constexpr std::uint8_t tab = 0x0F;
constexpr std::uint8_t key_r = 0x13;
constexpr std::uint8_t key_p = 0x19;
constexpr std::uint8_t enter = 0x1C;
constexpr std::uint8_t ctrl = 0x1D;
constexpr std::uint8_t key_a = 0x1E;
constexpr std::uint8_t key_h = 0x23;
constexpr std::uint8_t key_j = 0x24;
constexpr std::uint8_t left_shift = 0x2A;
constexpr std::uint8_t key_z = 0x2C;
constexpr std::uint8_t key_x = 0x2D;
constexpr std::uint8_t key_c = 0x2E;
constexpr std::uint8_t slash = 0x35;  // also keypad /
constexpr std::uint8_t right_shift = 0x36;
constexpr std::uint8_t keypad_multiply = 0x37;
constexpr std::uint8_t alt = 0x38;
constexpr std::uint8_t space = 0x39;
constexpr std::uint8_t caps_lock = 0x3A;
constexpr std::uint8_t f1 = 0x3B;  // F1 to F10 are 0x3B to 0x44
constexpr std::uint8_t f10 = 0x44;
constexpr std::uint8_t num_lock = 0x45;
constexpr std::uint8_t scroll_lock = 0x46;  // also Break with Ctrl
constexpr std::uint8_t home = 0x47;
constexpr std::uint8_t up = 0x48;
constexpr std::uint8_t page_up = 0x49;
constexpr std::uint8_t keypad_minus = 0x4A;
constexpr std::uint8_t left = 0x4B;
constexpr std::uint8_t keypad_5 = 0x4C;
constexpr std::uint8_t right = 0x4D;
constexpr std::uint8_t keypad_plus = 0x4E;
constexpr std::uint8_t end = 0x4F;
constexpr std::uint8_t down = 0x50;
constexpr std::uint8_t page_down = 0x51;
constexpr std::uint8_t insert = 0x52;
constexpr std::uint8_t del = 0x53;
constexpr std::uint8_t f11 = 0x57;
constexpr std::uint8_t f12 = 0x58;

// F1 to F10 by number.
constexpr std::uint8_t function_key(int n) { return static_cast<std::uint8_t>(f1 + n - 1); }
}  // namespace scan

struct KeyPress {
  std::uint8_t scan_code = 0;
  std::uint8_t flags = 0;
  std::uint8_t char_code = 0;
  bool operator==(const KeyPress&) const = default;
};

}  // namespace corvale
