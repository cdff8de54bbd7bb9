// The text screen: eight pages of 25 rows by 80 columns of cells.
//
// Coordinates are 1-based: rows 1 to 25 from the top, columns 1 to 80 from
// the left. A cell holds one character, stored as written (nothing is
// interpreted as a control code), and one attribute byte in the IBM PC text
// layout: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
//
// All writes, clears and scrolls act on the active page; the visible page is
// the one the terminal shows. The cursor is a row and column on the active
// page plus a pending-wrap flag: after a text ends in column 80 of row 25 the
// cursor stands behind that column and the scroll is put off until the next
// character or line end. The text window is always the whole screen.
//
// This is plain data with its rules; it draws nothing. Invalid arguments
// raise an illegal-function-call `Failure`.
#pragma once

#include <array>
#include <cstring>
#include <cstdint>
#include <string_view>

#include "model/failure.h"

namespace corvale {

constexpr int screen_rows = 25;
constexpr int screen_cols = 80;
constexpr int page_count = 8;

struct Cell {
  char ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 2, "pages are compared as plain bytes");

using Page = std::array<Cell, screen_rows * screen_cols>;

inline constexpr int cell_index(int row, int col) { return (row - 1) * screen_cols + (col - 1); }

// The sixteen PC text colours, by their numbers; the background is always
// black. A colour number plus 16 is the same colour blinking.
enum class TextColor : int {
  black, blue, green, cyan, red, magenta, brown, light_grey,
  dark_grey, light_blue, light_green, light_cyan, light_red, light_magenta, yellow, white,
};
constexpr int color_number(TextColor c) { return static_cast<int>(c); }
constexpr int blinking(TextColor c) { return static_cast<int>(c) + 16; }

struct TextScreen {
  std::array<Page, page_count> pages{};
  int active_page = 0;
  int visible_page = 0;
  std::uint8_t color = color_number(TextColor::light_grey);  // attribute of every cell written, cleared or scrolled in
  int row = 1;
  int col = 1;
  bool wrap_pending = false;  // cursor behind column 80 of row 25
  bool color_variant = true;  // colour switch not 0: the variant found at start
  bool mode_changed = false;  // a select_screen changed the variant during the run

  bool operator==(const TextScreen& other) const;

  Page& active() { return pages[active_page]; }
  const Page& visible() const { return pages[visible_page]; }
  Cell& at(int r, int c) { return active()[cell_index(r, c)]; }

  void select_screen(int mode, int color_switch, int active, int visible);
  void clear_screen();
  void locate(int r, int c);
  void set_color(int foreground);  // 0 to 15, or 16 to 31 blinking
  void set_color(TextColor foreground) { set_color(color_number(foreground)); }
  void write_text(std::string_view text);
  void end_line();

 private:
  void scroll_up();
  void put_char(char ch, bool more_follow);
};

}  // namespace corvale
