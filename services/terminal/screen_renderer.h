// The renderer: what the terminal shows, and the bytes that bring it to a
// new page.
//
// The page is drawn at the terminal's top-left corner, rows 1 to 25 and
// columns 1 to 80 (1-based, as the text screen counts them). The renderer
// remembers every cell it has sent, the terminal's cursor position where it
// is known and the colours in force, and for a new page sends only the runs
// of cells that differ, with a cursor move only where a run does not start
// at the cursor and a colour change only where the colour changes. An
// unchanged page gives no bytes at all. A terminal smaller than 80x25 is
// shown a one-line message in place of the page until it grows again; a
// change of size redraws everything.
//
// Colours are the 16 PC text colours, mapped explicitly onto the ANSI
// numbering (PC 1 is blue, ANSI 1 red), always on a black background; the
// blink bit is the terminal's blink attribute. Characters outside printable
// ASCII are shown as '?', so nothing stored in a cell can reach the terminal
// as a control code. The renderer writes nothing itself and knows nothing of
// file descriptors.
#pragma once

#include <cstdint>
#include <string>

#include "services/text_screen.h"

namespace corvale {

struct TerminalSize {
  int rows = screen_rows;  // character cells
  int cols = screen_cols;  // character cells
  bool operator==(const TerminalSize&) const = default;
};

// The ANSI colour number (0 to 15) of PC text colour `pc_color` (0 to 15).
int ansi_color(int pc_color);

// The SGR parameters that show PC attribute `attr`: foreground, black
// background and blink, after a reset.
std::string sgr_for(std::uint8_t attr);

class ScreenRenderer {
 public:
  // The terminal of `size` has just been cleared: nothing of the page is on
  // it, and its cursor and colours are unknown.
  void take_cleared(TerminalSize size);

  // What the terminal shows is unknown (after a suspension, say): the next
  // frame clears it and sends every cell.
  void forget_screen() { shown_ = Shown::unknown; }

  // Frames are wrapped in the synchronized-update mode (CSI ? 2026 h / l).
  void set_synchronized(bool is_synchronized) { is_synchronized_ = is_synchronized; }

  // The bytes that bring a terminal of `size` from what it shows to `page`;
  // empty when it already shows it.
  std::string render(const Page& page, TerminalSize size);

  // Whether the terminal shows the page (rather than the too-small message).
  bool shows_page() const { return shown_ == Shown::page; }

 private:
  enum class Shown { unknown, blank, page, message };

  void clear(std::string& out);
  void draw_message(TerminalSize size, std::string& out);
  void draw_run(const Page& page, int row, int first, int last, std::string& out);
  void move_to(int row, int col, std::string& out);
  void set_attr(std::uint8_t attr, std::string& out);

  Shown shown_ = Shown::unknown;
  Page shown_cells_{};             // what the terminal shows, while shown_ is page
  TerminalSize shown_size_{0, 0};
  int cursor_row_ = 0;           // 0: position unknown
  int cursor_col_ = 0;
  int attr_ = -1;                // attribute in force on the terminal; -1 unknown
  bool is_synchronized_ = false;
};

}  // namespace corvale
