#include "services/terminal/screen_renderer.h"

#include <cstdio>

namespace corvale {

namespace {

// PC colour number to ANSI colour number: the PC puts blue in bit 0 and red
// in bit 2, ANSI the other way round; bit 3 is brightness in both.
constexpr int pc_to_ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

constexpr int longest_gap = 4;  // unchanged cells rewritten to save a cursor move

bool is_printable(char c) { return c >= 0x20 && c <= 0x7E; }

void append_number(int n, std::string& out) {
  char digits[12];
  int len = std::snprintf(digits, sizeof digits, "%d", n);
  out.append(digits, len);
}

void append_foreground(int pc_color, std::string& out) {
  int ansi = ansi_color(pc_color);
  append_number(ansi < 8 ? 30 + ansi : 90 + ansi - 8, out);
}

}  // namespace

int ansi_color(int pc_color) { return pc_to_ansi[pc_color & 0x0F]; }

std::string sgr_for(std::uint8_t attr) {
  std::string s = "0;";
  append_foreground(attr & 0x0F, s);
  s += ";40";
  if (attr & 0x80) s += ";5";
  return s;
}

void ScreenRenderer::take_cleared(TerminalSize size) {
  shown_ = Shown::blank;
  shown_size_ = size;
  cursor_row_ = 0;
  attr_ = -1;
}

std::string ScreenRenderer::render(const Page& page, TerminalSize size) {
  std::string out;
  bool has_new_size = size != shown_size_;
  shown_size_ = size;
  if (size.rows < screen_rows || size.cols < screen_cols) {
    if (has_new_size || shown_ != Shown::message) draw_message(size, out);
  } else {
    // A change of size may have moved or cut anything on the terminal.
    if (has_new_size || shown_ == Shown::message || shown_ == Shown::unknown) clear(out);
    bool is_known = shown_ == Shown::page;
    for (int row = 1; row <= screen_rows; ++row) {
      auto differs = [&](int col) {
        return !is_known || !(page[cell_index(row, col)] == shown_cells_[cell_index(row, col)]);
      };
      for (int col = 1; col <= screen_cols; ++col) {
        if (!differs(col)) continue;
        int last = col;
        for (int next = col + 1; next <= screen_cols && next - last <= longest_gap; ++next) {
          if (differs(next)) {
            last = next;
          } else if (page[cell_index(row, next)].attr != page[cell_index(row, last)].attr) {
            break;  // rewriting it would cost a colour change
          }
        }
        draw_run(page, row, col, last, out);
        col = last;
      }
    }
    shown_ = Shown::page;
  }
  if (out.empty() || !is_synchronized_) return out;
  return "\x1b[?2026h" + out + "\x1b[?2026l";
}

void ScreenRenderer::clear(std::string& out) {
  out += "\x1b[0m\x1b[2J";
  attr_ = -1;
  cursor_row_ = 0;
  shown_ = Shown::blank;
}

void ScreenRenderer::draw_message(TerminalSize size, std::string& out) {
  clear(out);
  out += "\x1b[H";
  char text[96];
  int len = std::snprintf(text, sizeof text, "needs at least 80x25, this terminal is %dx%d", size.cols, size.rows);
  out.append(text, size.cols > 0 && len > size.cols ? size.cols : len);
  shown_ = Shown::message;
}

void ScreenRenderer::draw_run(const Page& page, int row, int first, int last, std::string& out) {
  move_to(row, first, out);
  for (int col = first; col <= last; ++col) {
    const Cell& c = page[cell_index(row, col)];
    std::uint8_t attr = c.attr & 0x8F;  // the background is always black
    if (attr != attr_) set_attr(attr, out);
    out += is_printable(c.ch) ? c.ch : '?';
    shown_cells_[cell_index(row, col)] = c;
  }
  // After column 80 the terminal's cursor waits to wrap; where it then
  // stands differs between terminals, so the next run moves explicitly.
  cursor_col_ = last + 1;
  if (cursor_col_ > screen_cols) cursor_row_ = 0;
}

void ScreenRenderer::move_to(int row, int col, std::string& out) {
  if (cursor_row_ == row && cursor_col_ == col) return;
  out += "\x1b[";
  append_number(row, out);
  if (col > 1) {
    out += ';';
    append_number(col, out);
  }
  out += 'H';
  cursor_row_ = row;
  cursor_col_ = col;
}

void ScreenRenderer::set_attr(std::uint8_t attr, std::string& out) {
  out += "\x1b[";
  if (attr_ < 0) {
    out += sgr_for(attr);
  } else {
    bool is_first = true;
    auto separate = [&] {
      if (!is_first) out += ';';
      is_first = false;
    };
    if ((attr & 0x0F) != (attr_ & 0x0F)) {
      separate();
      append_foreground(attr & 0x0F, out);
    }
    if ((attr & 0x80) != (attr_ & 0x80)) {
      separate();
      out += (attr & 0x80) ? "5" : "25";
    }
  }
  out += 'm';
  attr_ = attr;
}

}  // namespace corvale
