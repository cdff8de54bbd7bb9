/* What a terminal shows after each of a sequence of outputs: a libvterm
 * screen of 25x80 is fed records from standard input, each a 4-byte
 * little-endian length and that many bytes, and after each record one line
 * goes to standard output: for every cell, row by row, 8 hex digits: the
 * character (00 for an empty cell), the foreground and background palette
 * index (ff for the terminal's own colour) and 01 where it blinks. Queries
 * in the output are not answered. Built by bench/compare_ncurses.py; not
 * part of the program. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <vterm.h>

enum { rows = 25, cols = 80 };

static int read_all(void* buf, size_t len) { return fread(buf, 1, len, stdin) == len; }

static int index_of(const VTermColor* c, int is_fg) {
  if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(c) : VTERM_COLOR_IS_DEFAULT_BG(c)) return 0xff;
  return VTERM_COLOR_IS_INDEXED(c) ? c->indexed.idx : 0xfe;
}

int main(void) {
  VTerm* vt = vterm_new(rows, cols);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  unsigned char head[4];
  while (read_all(head, 4)) {
    uint32_t len = head[0] | head[1] << 8 | (uint32_t)head[2] << 16 | (uint32_t)head[3] << 24;
    char* bytes = malloc(len ? len : 1);
    if (!bytes || !read_all(bytes, len)) return 1;
    vterm_input_write(vt, bytes, len);
    free(bytes);
    for (int row = 0; row < rows; ++row) {
      for (int col = 0; col < cols; ++col) {
        VTermScreenCell cell;
        VTermPos pos = {row, col};
        vterm_screen_get_cell(screen, pos, &cell);
        unsigned ch = cell.chars[0] > 0xff ? '?' : cell.chars[0];
        printf("%02x%02x%02x%02x", ch, index_of(&cell.fg, 1), index_of(&cell.bg, 0), cell.attrs.blink ? 1 : 0);
      }
    }
    putchar('\n');
    fflush(stdout);
  }
  vterm_free(vt);
  return 0;
}
