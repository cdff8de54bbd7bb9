// The main screen: the one operating screen, drawn on display page 0 once
// per pass of the main loop.
//
// Rows 1 to 25 from the top, columns 1 to 80 from the left. The inputs with
// their key legends stand on the left (columns 5 to 37), the plant results
// on the right (columns 40 to 74), the three alarm lines on rows 22 to 24
// from column 40, and a note that the plant solution hit its iteration
// bound on row 2 from column 21. Every pass draws every item again in place
// over the last; nothing here clears the screen, and the colour in force
// and the cursor carry from item to item and from pass to pass.
#pragma once

#include <string_view>

#include "console/program.h"

namespace corvale {

// Shown in light red at row 2, column 21 while the last solution pass ended
// an iteration at its bound; blanked by a pass that converged.
inline constexpr std::string_view not_converged_text = "Solution not converged: iteration limit";
inline constexpr int not_converged_row = 2;
inline constexpr int not_converged_col = 21;

// Draws the whole main screen from the plant state. When the backpressure
// level is 3 (reactor trip) it also sets `gross_mwe` and `heat_rej` to 0,
// so that the screen shows the unit as tripped. Every cursor placement,
// colour selection, test, assignment and write is a step beginning with a
// polling point; a label and its value on the right half are one write.
void draw_main_screen(Program& p);

}  // namespace corvale
