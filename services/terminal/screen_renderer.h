// The renderer: what the terminal shows, and the fewest bytes it can find
// that bring it to a new page.
//
// The page is drawn at the terminal's top-left corner, rows 1 to 25 and
// columns 1 to 80 (1-based, as the text screen counts them). The renderer
// remembers every cell as it is seen on the terminal, the cursor position
// where it is known and the colours in force. A new page is compared with
// it as seen, not as stored: a character outside printable ASCII is shown
// as '?', so nothing stored in a cell can reach the terminal as a control
// code; a blank that does not blink shows no foreground, so blanks that
// differ only in their foreground colour are the same cell. A blinking
// blank keeps its colour, since a terminal may show blink by exchanging
// the colours. An unchanged page gives no bytes at all.
//
// For a changed page the renderer searches, over the whole frame, the
// shortest sequence of writes, erases and cursor moves that leaves every
// cell as seen on the new page, counting every byte of it:
//   - writing a cell costs its character plus the colour change before it,
//     where the colour in force differs (a blank that does not blink takes
//     any colour that does not blink);
//   - runs of blanks are erased (ECH n, or EL to the end of the row) where
//     that is shorter than writing them; an erase is sent only while the
//     colours in force are a foreground on black without blink, so the
//     erased cells are black blanks whatever the foreground;
//   - the cursor goes from where it stands to the next cell to change by
//     the shortest of an absolute move (CUP), a column or row move (CHA,
//     VPA), a relative move (CUF, CUB, CUU, CUD), carriage return,
//     backspaces and line feeds (they only move: the terminal's output is
//     raw and never at the bottom row when a line feed is sent), or by
//     writing again the unchanged cells in between;
//   - a page that changes nearly everything may instead start with an erase
//     of the whole display (ED 2) and draw only what is not blank.
// Erases that reach beyond the page's rows and columns (EL, ED) are used
// only on a terminal of exactly 80 columns (and 25 rows for ED): around a
// larger page the terminal keeps its own background. After a character in
// column 80 the terminal's cursor waits to wrap, and where it then stands
// differs between terminals: the renderer takes it as unknown, and the
// next move is absolute.
//
// A terminal smaller than 80x25 is shown a one-line message in place of the
// page until it grows again; a change of size clears the terminal and
// redraws everything. Frames are one string each, to be sent in one write.
//
// Colours are the 16 PC text colours, mapped explicitly onto the ANSI
// numbering (PC 1 is blue, ANSI 1 red), always on a black background; the
// blink bit is the terminal's blink attribute. The renderer writes nothing
// itself and knows nothing of file descriptors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// How cell `c` is seen on the terminal: the character sent for it and the
// attribute that shows (foreground and blink; no foreground for a blank
// that does not blink).
Cell seen_as(const Cell& c);

class ScreenRenderer {
 public:
  // The terminal of `size` has just been cleared (to its own background):
  // nothing of the page is on it, and its cursor and colours are unknown.
  void take_cleared(TerminalSize size);

  // What the terminal shows is unknown (after a suspension, say): the next
  // frame clears it and draws the page whole.
  void forget_screen() { shown_ = Shown::unknown; }

  // Frames are wrapped in the synchronized-update mode (CSI ? 2026 h / l).
  void set_synchronized(bool is_synchronized) { is_synchronized_ = is_synchronized; }

  // The bytes that bring a terminal of `size` from what it shows to `page`;
  // empty when it already shows it.
  std::string render(const Page& page, TerminalSize size);

  // Whether the terminal shows the page (rather than the too-small message).
  bool shows_page() const { return shown_ == Shown::page; }

  // One step of a frame's plan, as the planner keeps it (internal).
  struct PlanStep {
    std::int32_t prev = -1;   // state it came from; -1 for the frame's start
    std::uint8_t op = 0;
    std::uint8_t count = 0;   // cells erased by an ECH
  };
  // The planner's memory, kept from frame to frame (internal).
  struct PlanWorkspace {
    std::vector<std::int32_t> costs;      // bytes to reach each state
    std::vector<PlanStep> steps;          // the step that reached it
    std::vector<std::uint8_t> is_reached;  // per cell: its states are in use
  };

 private:
  enum class Shown { unknown, blank, page, message };

  void clear(std::string& out);
  void draw_message(TerminalSize size, std::string& out);
  void draw_changes(const Page& seen, TerminalSize size, std::string& out);

  Shown shown_ = Shown::unknown;
  Page last_page_{};               // as given to the last frame drawn
  Page shown_cells_{};             // as seen; character 0 where unknown
  TerminalSize shown_size_{0, 0};
  int cursor_row_ = 0;             // 0: position unknown
  int cursor_col_ = 0;
  int attr_ = -1;                  // attribute in force on the terminal; -1 unknown
  bool is_synchronized_ = false;
  PlanWorkspace over_shown_;        // a plan over what the terminal shows
  PlanWorkspace over_cleared_;      // and one after an erase of the display
};

}  // namespace corvale
