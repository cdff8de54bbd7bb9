// The two pages of documentation: the brief page (Alt-H, display page 2)
// and the additional page (Alt-J, display page 3).
//
// A page is drawn afresh on its own display page, shown, and left with any
// ordinary keystroke; then display page 0 is made active and visible again
// and cleared, so the main screen comes back with the next drawing. Trapped
// keys keep working while a page waits: their actions run at the polling
// points of the wait, on the help page as the active page. Positions are
// 1-based rows and columns of the 80x25 screen.
#pragma once

#include <span>
#include <string_view>

#include "simulator/program.h"

namespace corvale {

struct HelpPage {
  int display_page;                      // 2 or 3
  std::string_view title;                // in colour 10, on row 2
  int title_col;                         // column of the title
  std::span<const std::string_view> body;  // one item per row from row 4, in colour 7
};

inline constexpr std::string_view help_prompt = "Space key to return to program";

// The page shown on display page `page` (2 or 3).
const HelpPage& help_page(int page);

// Shows display page `page` (2: brief, 3: additional) and waits for an
// ordinary keystroke, then returns to a cleared display page 0 with colour 7
// in force and the cursor at row 1, column 1. The keystroke is used up and
// not otherwise used. Runs as a trapped-key action; while it waits, no pass
// of the main loop runs.
void show_help_page(Program& p, int page);

}  // namespace corvale
