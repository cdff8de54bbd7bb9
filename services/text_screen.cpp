#include "services/text_screen.h"

namespace corvale {

// Pages compare as bytes: a cell is two plain bytes, and this runs once a
// pass over all eight pages.
bool TextScreen::operator==(const TextScreen& other) const {
  return std::memcmp(pages.data(), other.pages.data(), sizeof pages) == 0 && active_page == other.active_page &&
         visible_page == other.visible_page && color == other.color && row == other.row && col == other.col &&
         wrap_pending == other.wrap_pending && color_variant == other.color_variant &&
         mode_changed == other.mode_changed;
}

void TextScreen::select_screen(int mode, int color_switch, int active, int visible) {
  if (mode != 0 || active < 0 || active >= page_count || visible < 0 || visible >= page_count)
    throw Failure{failure_illegal_function_call, "select_screen"};
  bool variant = color_switch != 0;
  if (variant != color_variant) {
    // A change of the text-mode variant is a mode change: every page blanks.
    color_variant = variant;
    mode_changed = true;
    for (Page& p : pages) p.fill(Cell{});
    row = 1;
    col = 1;
    wrap_pending = false;
  }
  active_page = active;
  visible_page = visible;
  color = 0x07;
}

void TextScreen::clear_screen() {
  active().fill(Cell{' ', color});
  row = 1;
  col = 1;
  wrap_pending = false;
}

void TextScreen::locate(int r, int c) {
  if (r < 1 || r > screen_rows || c < 1 || c > screen_cols) throw Failure{failure_illegal_function_call, "locate"};
  row = r;
  col = c;
  wrap_pending = false;
}

void TextScreen::set_color(int foreground) {
  if (foreground < 0 || foreground > 31) throw Failure{failure_illegal_function_call, "set_color"};
  std::uint8_t blink = foreground >= 16 ? 0x80 : 0x00;
  color = static_cast<std::uint8_t>((color & 0x70) | blink | (foreground & 0x0F));
}

// Rows 2 to 25 move up one row; row 25 is blanked in the colour in force.
void TextScreen::scroll_up() {
  Page& p = active();
  for (int i = 0; i < (screen_rows - 1) * screen_cols; ++i) p[i] = p[i + screen_cols];
  for (int c = 1; c <= screen_cols; ++c) p[cell_index(screen_rows, c)] = Cell{' ', color};
}

// Writing one character. After column 80 the cursor goes to column 1 of the
// next row; on row 25 the scroll happens at once if more characters follow,
// and is otherwise put off (pending wrap).
void TextScreen::put_char(char ch, bool more_follow) {
  if (wrap_pending) {
    scroll_up();
    row = screen_rows;
    col = 1;
    wrap_pending = false;
  }
  at(row, col) = Cell{ch, color};
  if (col < screen_cols) {
    ++col;
  } else if (row < screen_rows) {
    ++row;
    col = 1;
  } else if (more_follow) {
    scroll_up();
    col = 1;
  } else {
    wrap_pending = true;
  }
}

// Fit rule: a text of at most 80 characters that does not fit in what is
// left of the row starts on the next row. In the pending-wrap state the
// column counts as 0, so such a text fits after the deferred scroll.
void TextScreen::write_text(std::string_view text) {
  int len = static_cast<int>(text.size());
  int column = wrap_pending ? 0 : col;
  if (len > 0 && len <= screen_cols && column + len - 1 > screen_cols) end_line();
  for (std::size_t i = 0; i < text.size(); ++i) put_char(text[i], i + 1 < text.size());
}

void TextScreen::end_line() {
  if (wrap_pending) {
    scroll_up();
    row = screen_rows;
    col = 1;
    wrap_pending = false;
  }
  col = 1;
  if (row < screen_rows)
    ++row;
  else
    scroll_up();
}

}  // namespace corvale
