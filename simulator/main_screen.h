// The main screen: the one operating screen, drawn on display page 0 once
// per pass of the main loop.
//
// Rows 1 to 25 from the top, columns 1 to 80 from the left. The inputs with
// their key legends stand on the left (columns 5 to 37), the plant results
// on the right (columns 40 to 74), the three alarm lines on rows 22 to 24
// from column 40, and on row 2 from column 21 a note when the figures of
// the pass are not to be taken at their word. Every pass draws every item
// again in place over the last; nothing here clears the screen, and the
// colour in force and the cursor carry from item to item and from pass to
// pass.
#pragma once

#include <string_view>

#include "simulator/program.h"
#include "model/plant_pass.h"

namespace corvale {

// The notes of row 2, column 21, one at a time, written by every pass over
// the last. In light red when the pass ended an iteration at its bound;
// otherwise in yellow when its solved point lies beyond the range the
// turbine curves were fitted to (is_beyond_fit, the what-if table's
// `beyond fit`); otherwise the place is blank. The figures are shown as
// solved either way.
inline constexpr std::string_view not_converged_text = "Solution not converged: iteration limit";
inline constexpr std::string_view beyond_fit_text = "Beyond the model's fit: figures suspect";
inline constexpr int pass_note_row = 2;
inline constexpr int pass_note_col = 21;

// The main screen as what a plant pass shows: before the trip display the
// note of row 2 and the items up to the place of the gross output, after
// it the rest. Every cursor placement, colour selection, test and write is
// a step beginning with a polling point; a label and its value on the right
// half are one write. Labels, masks and places of the figures are those of
// model/figures.h.
class MainScreen final : public PassDisplay {
 public:
  explicit MainScreen(Program& p) : console_(p.console) {}
  void show_before_trip(const PlantState& s) override;
  void show_after_trip(const PlantState& s) override;

 private:
  Console& console_;
};

// Draws the whole main screen from the plant state as a pass shows it,
// trip display included: when the backpressure level is 3 (reactor trip)
// `gross_mwe` and `heat_rej` are set to 0, so that the screen shows the
// unit as tripped.
void draw_main_screen(Program& p);

}  // namespace corvale
