/* The same screens drawn by ncurses, for a comparison of bytes: reads
 * frames from file descriptor 3, each 2000 cells of the 25x80 screen row by
 * row as a character and a PC attribute byte (foreground in bits 0-3, blink
 * in bit 7), and draws each into the terminal on standard output with
 * ncurses (one colour pair per foreground, all on black, A_BLINK, one
 * refresh per frame), then writes one byte to file descriptor 4 once the
 * refresh has returned. The cursor is hidden and left where drawing ends,
 * as a full-screen program with no input field would have it. Built by
 * bench/compare_ncurses.py with cc ... -lncurses; not part of the program. */
#include <curses.h>
#include <stdio.h>
#include <unistd.h>

enum { rows = 25, cols = 80, cells = rows * cols };

/* PC colour number to ANSI colour number: blue and red swap. */
static const short pc_to_ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

static int read_all(int fd, unsigned char* buf, size_t len) {
  while (len > 0) {
    ssize_t n = read(fd, buf, len);
    if (n <= 0) return 0;
    buf += n;
    len -= (size_t)n;
  }
  return 1;
}

int main(void) {
  initscr();
  raw();
  noecho();
  nonl();
  leaveok(stdscr, TRUE);
  curs_set(0);
  start_color();
  for (int pc = 0; pc < 16; ++pc) init_pair((short)(pc + 1), pc_to_ansi[pc], COLOR_BLACK);
  bkgdset(' ' | COLOR_PAIR(7 + 1));
  unsigned char frame[cells * 2];
  while (read_all(3, frame, sizeof frame)) {
    for (int i = 0; i < cells; ++i) {
      unsigned char ch = frame[2 * i], attr = frame[2 * i + 1];
      chtype shown = (chtype)ch | COLOR_PAIR((attr & 0x0F) + 1) | ((attr & 0x80) ? A_BLINK : 0);
      mvaddch(i / cols, i % cols, shown);
    }
    refresh();
    if (write(4, "", 1) != 1) break;
  }
  endwin();
  return 0;
}
