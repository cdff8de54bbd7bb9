// The program's screens as golden text, shared by the headless console
// tests and the end-to-end tests: 25 rows of 80 columns, 1-based, written
// without their trailing blanks (`padded` puts them back).
#pragma once

#include <string>
#include <string_view>

namespace corvale::golden {

// Sets the height of blank_page_text() only. padded() does not use it, so a golden text must
// itself contain 25 lines to match a full page.
inline constexpr int rows = 25;
// Both functions build lines of this width plus a line end, 81 characters a row. The help page
// tests rely on that when they expect 25 * 81 characters from padded().
inline constexpr int cols = 80;

// The golden text with every line padded to 80 columns and ended by a line
// end; a leading line end (after the opening of a raw string) is skipped.
inline std::string padded(std::string_view lines) {
  std::string s;
  // Reads the first character without a length check, so the text must not be empty. Only one
  // leading line end is skipped: a second one counts as a blank first row, which is how the help
  // page texts get their empty row 1.
  std::size_t start = lines.front() == '\n' ? 1 : 0;
  // For "\nab\n\nc" the lines start at 1, 4 and 5 and give "ab", an empty line and "c", so three
  // rows or 243 characters come back. A line end that closes the text adds no row, because start
  // then equals the size and the loop stops.
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    // The last line may lack its line end. Leaving end at npos would make end + 1 wrap round to 0,
    // and the loop would start again from the top without ever finishing.
    if (end == std::string_view::npos) end = lines.size();
    // Copies the line without its line end, since the view itself cannot be padded. Two line ends
    // in a row give an empty string here, which becomes a full row of blanks.
    std::string line(lines.substr(start, end - start));
    // Sets the length to exactly 80 in both directions: "ab" gains 78 blanks, while a line of 83
    // characters loses its last 3. An overlong golden line therefore shows up as missing text in a
    // comparison, not as a longer row.
    line.resize(cols, ' ');
    // The line end is added after the padding, so it always stands at position 81 of its row and a
    // difference in one row cannot shift the rows after it.
    s += line + '\n';
    // Steps over the line end just found. After a last line without one, start becomes one more
    // than the size, which also ends the loop.
    start = end + 1;
  }
  // Holds as many rows as the golden text has lines; missing rows at the bottom are not filled in.
  // That is why the raw strings keep their empty closing lines.
  return s;
}

// The text of a blank page.
inline std::string blank_page_text() {
  // Built from blanks, not zero bytes, because a cleared cell holds ' ' and the tests compare this
  // text with a page read back cell by cell.
  std::string row(cols, ' ');
  std::string s;
  // The last row gets a line end as well, the same shape that padded() returns, so either result
  // can be compared with the text of a page. The total is 25 * 81 = 2025 characters.
  for (int r = 1; r <= rows; ++r) s += row + '\n';
  return s;
}

// The design screen as every pass after the first shows it.
inline constexpr std::string_view design_screen = R"(
    =======  CORVALE NUCLEAR POWER STATION STEAM SYSTEM SIMULATOR  =======

      ------ INPUT DATA ------              ------ OUTPUT DATA -------

    Reactor power level (.%) 1.000     Steam Plant:
       F1 -0.1%   F2 +0.1%                  Gross MWE               654.80
                                            Gross HR (btu/kwhr)   9,936.73
    Circ Pumps flow (gpm)  311,000          Steam flow (lbm/hr)  7,560,083
       F3 -1%     F4 +1%
                                       Condenser:
    Ocean intake water (F)    48.0          Backpressure (in.Hg)      1.53
       F5 -0.5 F  F6 +0.5 F                 Delta temp F             28.03
                                            Temp out F               76.03
    Cond. cleanliness (.%)    0.95          Hotwell dev F            1.5
       F7 -0.1    F8 +0.1
                                       Ocean:
    Pump recirculation (.%)   0.00          Delta temp F             27.65
       F9 -0.01   F10 +0.01                 Discharge (gpm)        321,320

      Alt-H,J  Help files              Value of power per day     $848,627
      Alt-1   Zero gain/loss $         Gain or loss per day      $       0
      Alt-C   Reset design parameters
      Alt-X   Exit


)";

// Foreground of each cell of the design screen as a PC colour number in hex
// (7 light grey, A light green, C light red, D light magenta); the
// convergence note's blanks on row 2 stand in light red, invisibly.
inline constexpr std::string_view design_colors = R"(
7777DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD77777
77777777777777777777CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC777777777777777777777
777777AAAAAAAAAAAAAAAAAAAAAAAA77777777777777AAAAAAAAAAAAAAAAAAAAAAAAAA7777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777AAAAA7777777777777777777777777777777777777777777777
7777777AAA77777777AAA77777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
777777777777777777777777777AAAAAAA7777777777777777777777777777777777777777777777
7777777AAA77777777AAA77777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777AAAAA7777777777777777777777777777777777777777777777
7777777AAA77777777AAA77777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
777777777777777777777777777777AAAA7777777777777777777777777777777777777777777777
7777777AAA77777777AAA77777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
777777777777777777777777777777AAAA7777777777777777777777777777777777777777777777
7777777AAA77777777AAAA7777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
777777AAAAAAAAA77777777777777777777777777777777777777777777777777777777777777777
777777AAAAAAAA777777777777777777777777777777777777777777777777777777777777777777
777777AAAAAAAA777777777777777777777777777777777777777777777777777777777777777777
777777AAAAAAAA777777777777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
)";

// The brief documentation page, display page 2.
inline constexpr std::string_view brief_page_text = R"(

                          BRIEF DOCUMENTATION

This program is a compact computer model of the Norvane Corvale
Nuclear Station located on Oskerry Bay in Lessford.  It can be
used to view the effect of various environmental parameters on the
operation of the plant.  An example would be showing what the effect
of an increasing inlet ocean water temperature would be on the efficiency
of the plant and the dollar value of that change.  This model is based on
actual plant design specifications for the secondary steam plant and the
condenser system.  This model has the ability to couple the results of
the original General Electric heat balances for the Steam System with
industry HEI Standards for condenser performance.  Normally these two
calculations are presented separately.  Combining them gives a better
indication of the plant operation.  Several assumptions are also used:
The service water pumps are operating at 10,323 gpm and with a delta
temperature of 16.0 F. The condenser hotwell is assumed to operate at
1.5 F above the saturated steam temperature. The two circulating water
pumps normally operate between high tide (340,000 gpm) and low tide
(320,000 gpm).  Any user variation outside this range would not be possible
in actual operation, although 1 pump operation would be about 170,000 gpm.
The cost (or loss) of power is $54/MWH.  For further information, contact;
See the README.md that comes with this program, or run: man corvale

                                                 Space key to return to program
)";

// The additional documentation page, display page 3.
inline constexpr std::string_view additional_page_text = R"(

                        ADDITIONAL DOCUMENTATION

Here are a few operational parameters that you can play with in addition
to the input variables as defined by the function keys.

Alt-2 and Alt-3 (top numeric row) will increase or decrease the hotwell
temperature deviation from the saturation temperature.

A leak in the condenser can be simulated with a loss of vacuum with Alt-4.
Alt-5 will increase the vacuum, but only to its nominal value.

If misplaced characters appear on the screen, refresh the screen with Alt-R.











                                                 Space key to return to program
)";

}  // namespace corvale::golden
