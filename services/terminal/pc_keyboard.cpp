/*
 * Translates between input bytes, characters and PC key presses on the US layout, all by searching
 * one constant table of typing keys. key_of_byte sends control bytes to control_key and printable
 * ones through key_of_char, then adds flags that account for the character. pc_char_code goes the
 * other way, from scan code and flags to a character. No state is kept between calls, and input
 * that matches no key gives a zero scan code or character.
 */
#include "services/terminal/pc_keyboard.h"

#include <array>

namespace corvale {

namespace {

// One key of the typing area: its scan code and the characters it gives
// alone, with Shift and with Ctrl (0: none).
struct TypingKey {
  std::uint8_t scan_code;
  char normal;
  char shifted;
  char ctrl;
};

// Searches take the first matching row, so order matters where a value repeats: 10 is in the Enter
// row before the J row.
constexpr TypingKey typing_keys[] = {
    {0x01, 27, 27, 27},     {0x02, '1', '!', 0},    {0x03, '2', '@', 0},    {0x04, '3', '#', 0},
    {0x05, '4', '$', 0},    {0x06, '5', '%', 0},    {0x07, '6', '^', 0x1E}, {0x08, '7', '&', 0},
    {0x09, '8', '*', 0},    {0x0A, '9', '(', 0},    {0x0B, '0', ')', 0},    {0x0C, '-', '_', 0x1F},
    {0x0D, '=', '+', 0},    {0x0E, 8, 8, 0x7F},     {0x0F, 9, 0, 0},        {0x10, 'q', 'Q', 0x11},
    {0x11, 'w', 'W', 0x17}, {0x12, 'e', 'E', 0x05}, {0x13, 'r', 'R', 0x12}, {0x14, 't', 'T', 0x14},
    {0x15, 'y', 'Y', 0x19}, {0x16, 'u', 'U', 0x15}, {0x17, 'i', 'I', 0x09}, {0x18, 'o', 'O', 0x0F},
    {0x19, 'p', 'P', 0x10}, {0x1A, '[', '{', 0x1B}, {0x1B, ']', '}', 0x1D}, {0x1C, 13, 13, 10},
    {0x1E, 'a', 'A', 0x01}, {0x1F, 's', 'S', 0x13}, {0x20, 'd', 'D', 0x04}, {0x21, 'f', 'F', 0x06},
    {0x22, 'g', 'G', 0x07}, {0x23, 'h', 'H', 0x08}, {0x24, 'j', 'J', 0x0A}, {0x25, 'k', 'K', 0x0B},
    {0x26, 'l', 'L', 0x0C}, {0x27, ';', ':', 0},    {0x28, '\'', '"', 0},   {0x29, '`', '~', 0},
    {0x2B, '\\', '|', 0x1C}, {0x2C, 'z', 'Z', 0x1A}, {0x2D, 'x', 'X', 0x18}, {0x2E, 'c', 'C', 0x03},
    {0x2F, 'v', 'V', 0x16}, {0x30, 'b', 'B', 0x02}, {0x31, 'n', 'N', 0x0E}, {0x32, 'm', 'M', 0x0D},
    {0x33, ',', '<', 0},    {0x34, '.', '>', 0},    {0x35, '/', '?', 0},    {0x39, ' ', ' ', ' '},
};

// The keys that key_press.h names must be the keys of this table.
constexpr std::uint8_t table_code(char normal) {
  for (const TypingKey& k : typing_keys)
    if (k.normal == normal) return k.scan_code;
  return 0;
}
static_assert(table_code(27) == scan::esc && table_code('1') == scan::digit_1 && table_code('2') == scan::digit_2 &&
              table_code('3') == scan::digit_3 && table_code('4') == scan::digit_4 && table_code('5') == scan::digit_5 &&
              table_code(8) == scan::backspace && table_code(9) == scan::tab && table_code(13) == scan::enter &&
              table_code(' ') == scan::space && table_code('/') == scan::slash);
static_assert(table_code('a') == scan::key_a && table_code('c') == scan::key_c && table_code('h') == scan::key_h &&
              table_code('j') == scan::key_j && table_code('r') == scan::key_r && table_code('x') == scan::key_x &&
              table_code('z') == scan::key_z);

const TypingKey* typing_key(std::uint8_t scan_code) {
  for (const TypingKey& k : typing_keys)
    if (k.scan_code == scan_code) return &k;
  return nullptr;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Control bytes that are keys of their own rather than Ctrl with a letter;
// line feed is Ctrl-J, as the terminal sends Enter as carriage return.
KeyPress control_key(std::uint8_t byte) {
  switch (byte) {
    // Zero must be settled before the search, where it means no character and would match the '1'
    // key.
    case 0x00: return {scan::digit_2, key_flag::ctrl, 0};  // Ctrl-2, Ctrl-Space, Ctrl-@
    // The table alone would give the C key. eighth_bit_meta relies on this scan code to drop byte
    // 0x83.
    case 0x03: return {scan::scroll_lock, key_flag::ctrl, 0};  // Ctrl-C: Ctrl-Break
    // This byte and the next two cases would otherwise be found in the table as Ctrl-H, Ctrl-I and
    // Ctrl-M.
    case 0x08: case 0x7F: return {scan::backspace, 0, 8};
    case 0x09: return {scan::tab, 0, 9};
    case 0x0D: return {scan::enter, 0, 13};
    case 0x1B: return {scan::esc, 0, 27};
    default: break;
  }
  // Skipping Enter lets 0x0A reach the J row; 0x1E gives Ctrl with the '6' key.
  for (const TypingKey& k : typing_keys)
    if (k.ctrl == static_cast<char>(byte) && k.scan_code != scan::enter && k.scan_code != scan::space)
      return {k.scan_code, key_flag::ctrl, byte};
  return {};
}

}  // namespace

CharKey key_of_char(char32_t ch) {
  // Keeps control codes from matching rows such as Tab, and makes the narrowing to char lossless.
  if (ch < 0x20 || ch > 0x7E) return {0, false};
  char c = static_cast<char>(ch);
  for (const TypingKey& k : typing_keys) {
    if (k.normal == c) return {k.scan_code, false};
    if (k.shifted == c) return {k.scan_code, true};
  }
  return {0, false};
}

std::uint8_t pc_char_code(std::uint8_t scan_code, std::uint8_t flags) {
  const TypingKey* k = typing_key(scan_code);
  // Alt wins over Ctrl, and keys outside the table have no character.
  if (!k || (flags & key_flag::alt)) return 0;
  if (flags & key_flag::ctrl) return static_cast<std::uint8_t>(k->ctrl);
  bool shifted = (flags & key_flag::both_shifts) != 0;
  // Caps Lock reverses Shift for letters only: with both, 'a' stays 'a', while '1' still becomes
  // '!'.
  if (is_letter(k->normal) && (flags & key_flag::caps_lock)) shifted = !shifted;
  return static_cast<std::uint8_t>(shifted ? k->shifted : k->normal);
}

KeyPress key_of_byte(std::uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) return control_key(byte);
  CharKey key = key_of_char(byte);
  if (!key.scan_code) return {};
  std::uint8_t flags = 0;
  // A capital is reported as Caps Lock, other shifted characters as left Shift: 'A' gives scan
  // code 0x1E with caps_lock, '!' gives 0x02 with left_shift. pc_char_code turns either pair back
  // into the same character.
  if (key.needs_shift) flags = is_letter(static_cast<char>(byte)) ? key_flag::caps_lock : key_flag::left_shift;
  return {key.scan_code, flags, byte};
}

// Other flags and the scan code stay, so a press without a scan code ends up naming nothing, which
// alt_prefix checks for.
KeyPress with_alt(KeyPress key) {
  key.flags |= key_flag::alt;
  key.char_code = 0;
  return key;
}

}  // namespace corvale
