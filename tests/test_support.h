// Helpers shared by the tests of every folder: numbers printed so that a
// failure shows the exact value, the bytes a terminal sends for a key, and
// the text of a page of the text screen.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "services/text_screen.h"

namespace corvale::test {

// A value as decimal and as an exact hex float: "654.800049 (0x1.476666p+9)".
// A single widens to double exactly, so singles print exactly too.
inline std::string hex(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g (%a)", value, value);
  return text;
}
inline std::string hex(long double value) {
  char text[80];
  std::snprintf(text, sizeof text, "%.21Lg (%La)", value, value);
  return text;
}

// The bytes an xterm sends for a key.
namespace xterm_key {
inline constexpr std::string_view f1 = "\x1bOP", f2 = "\x1bOQ", f3 = "\x1bOR", f4 = "\x1bOS";
inline constexpr std::string_view f5 = "\x1b[15~", f6 = "\x1b[17~", f7 = "\x1b[18~", f8 = "\x1b[19~";
inline constexpr std::string_view f9 = "\x1b[20~", f10 = "\x1b[21~";
inline constexpr std::string_view alt_1 = "\x1b" "1", alt_2 = "\x1b" "2", alt_3 = "\x1b" "3", alt_4 = "\x1b" "4";
inline constexpr std::string_view alt_5 = "\x1b" "5";
inline constexpr std::string_view alt_c = "\x1b" "c", alt_h = "\x1b" "h", alt_j = "\x1b" "j", alt_r = "\x1b" "r";
inline constexpr std::string_view alt_x = "\x1b" "x";
inline constexpr std::string_view space = " ";
}  // namespace xterm_key

// `len` characters of a page from row `row`, column `col` (1-based).
inline std::string text_at(const Page& page, int row, int col, int len) {
  std::string s;
  for (int i = 0; i < len; ++i) s += page[cell_index(row, col + i)].ch;
  return s;
}

// The 80 characters of a row.
inline std::string row_text(const Page& page, int row) { return text_at(page, row, 1, screen_cols); }

// The 25 rows of a page, each 80 characters, joined by line ends.
inline std::string page_text(const Page& page) {
  std::string s;
  for (int r = 1; r <= screen_rows; ++r) s += row_text(page, r) + '\n';
  return s;
}

}  // namespace corvale::test
