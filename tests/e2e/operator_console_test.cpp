// The operator's console on a real pseudo-terminal: the main screen cell by
// cell, the model's figures reached by keys, the alarm colours and lines,
// the note of a point beyond the fit, the baseline, the design reset, the
// help pages, the exit and the failure screen.
//
// Keys are sent one at a time, each followed by a wait for its effect, so
// that each check sees the screen of one key.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screens.h"
#include "session.h"
#include "tests/simulator/golden_screens.h"
#include "tests/test_support.h"

namespace corvale::e2e {
namespace {

namespace key = test::xterm_key;

// The ANSI palette index that shows PC colour `pc` (blue and red swap).
int ansi_of_pc(int pc) {
  constexpr int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  return ansi[pc];
}

std::string screen_text(const Session& s) {
  std::string text;
  for (int row = 1; row <= golden::rows; ++row) text += s.text(row, 1, golden::cols) + '\n';
  return text;
}

// The screen's colours as PC colour numbers in hex, '*' for a blinking
// cell, '?' for a colour the PC palette does not give, '.' for a blank
// that does not blink (it shows no foreground).
std::string screen_colors(const Session& s) {
  std::string colors;
  for (int row = 1; row <= golden::rows; ++row) {
    for (int col = 1; col <= golden::cols; ++col) {
      CellView c = s.cell(row, col);
      char shown = c.ch == U' ' && !c.is_blinking ? '.' : '?';
      for (int pc = 0; pc < 16; ++pc)
        if (shown == '?' && c.fg_index == ansi_of_pc(pc)) shown = "0123456789ABCDEF"[pc];
      colors += c.is_blinking ? '*' : shown;
    }
    colors += '\n';
  }
  return colors;
}

bool shows(const Session& s, std::string_view golden_text) { return screen_text(s) == golden::padded(golden_text); }

// Starts the program and waits for the design screen as the second pass
// shows it (the first shows the gain against the zero baseline).
void start_on_design(Session& s) {
  start(s);
  ASSERT_TRUE(s.wait_for([&] { return shows(s, golden::design_screen); })) << screen_text(s);
}

// Waits until the program is between passes, waiting for a key. A key that
// comes then is served at the head of the next pass; one that comes during
// a pass is served at the step where it finds the pass, and Alt-1 and
// Alt-C then capture the output that step has reached, while a key that
// clears the screen (Alt-1, Alt-C, Alt-R, leaving a help page) sends the
// write after a placement to row 1, column 1.
void wait_until_idle(Session& s) {
  ASSERT_TRUE(s.wait_until_idle());
}

// Sends one key and waits until `text` stands at `row`, `col`.
::testing::AssertionResult press_and_see(Session& s, std::string_view bytes, int row, int col,
                                         std::string_view text) {
  s.send(bytes);
  if (s.wait_for_text(row, col, text)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no \"" << text << "\" at " << row << "," << col << "\n" << screen_text(s);
}

std::string intake_text(int half_degrees) {  // "###.#"
  char s[16];
  std::snprintf(s, sizeof s, "%3d.%d", half_degrees / 2, half_degrees % 2 * 5);
  return s;
}
std::string fraction_text(int thousandths, int decimals) {  // "#.###" or "#.##"
  char s[16];
  if (decimals == 3)
    std::snprintf(s, sizeof s, "%d.%03d", thousandths / 1000, thousandths % 1000);
  else
    std::snprintf(s, sizeof s, "%d.%02d", thousandths / 1000, thousandths % 1000 / 10);
  return s;
}

// The figures of a solved case, as the right half shows them.
struct Figures {
  std::string gross_mwe, heat_rate, steam_flow, backpressure, cond_dt, cond_out, ocean_dt, discharge, value,
      gain;
};

std::vector<std::string> mismatches(const Session& s, const Figures& f) {
  const struct {
    int row, col;
    const std::string& text;
  } fields[] = {{6, 66, f.gross_mwe}, {7, 66, f.heat_rate}, {8, 66, f.steam_flow}, {11, 70, f.backpressure},
                {12, 70, f.cond_dt},  {13, 69, f.cond_out},  {17, 69, f.ocean_dt},  {18, 67, f.discharge},
                {20, 67, f.value},    {21, 66, f.gain}};
  std::vector<std::string> wrong;
  for (const auto& field : fields) {
    std::string shown = s.text(field.row, field.col, static_cast<int>(field.text.size()));
    if (shown != field.text) wrong.push_back("row " + std::to_string(field.row) + ": \"" + shown + "\"");
  }
  return wrong;
}

TEST(OperatorConsole, DesignScreenShowsTheDesignFiguresCellByCell) {
  Session s;
  start_on_design(s);
  EXPECT_EQ(screen_text(s), golden::padded(golden::design_screen));
  std::string colors = golden::padded(golden::design_colors);
  std::string text = golden::padded(golden::design_screen);
  for (std::size_t i = 0; i < colors.size(); ++i)
    if (text[i] == ' ') colors[i] = '.';
  EXPECT_EQ(screen_colors(s), colors);
  EXPECT_EQ(s.text(6, 66, 9), "   654.80");
  EXPECT_EQ(s.text(7, 66, 9), " 9,936.73");
  EXPECT_EQ(s.text(11, 70, 5), " 1.53");
  EXPECT_EQ(s.text(20, 67, 8), "$848,627");
}

// Cases of the plant model reached exactly by keys from the design point.
// Each press changes the input's display, except a last press that clamps
// to a limit the display already shows.
TEST(OperatorConsole, InputsReachedByKeysShowTheModelsFigures) {
  struct Case {
    const char* name;
    std::string_view key;
    int presses;
    int row, col;                        // where the input is shown
    std::string (*shown)(int presses);   // the input after that many presses
    Figures figures;
  } cases[] = {
      {"intake 29 F", key::f5, 38, 11, 30, [](int n) { return intake_text(96 - n); },
       {"   654.96", " 9,934.31", "7,560,083", " 1.03", "28.03", " 57.03", " 27.64", " 321,320", "$848,834",
        "$     207"}},
      {"intake 75 F in exact half degrees", key::f6, 54, 11, 30, [](int n) { return intake_text(96 + n); },
       {"   635.79", "10,233.93", "7,560,083", " 3.02", "28.46", "103.46", " 28.06", " 321,320", "$823,982",
        "$ -24,645"}},
      {"intake 100 F", key::f6, 104, 11, 30, [](int n) { return intake_text(96 + n); },
       {"   702.56", " 9,261.24", "7,560,083", " 5.44", "26.96", "126.96", " 26.61", " 321,320", "$910,524",
        "$  61,896"}},
      {"power 0.25, the last press clamped", key::f1, 751, 5, 30,
       [](int n) { return fraction_text(std::max(1000 - n, 250), 3); },
       {"   161.24", "11,240.86", "1,890,021", " 0.58", " 8.28", " 56.28", "  8.53", " 321,320", "$208,973",
        "$-639,654"}},
      {"power 1.05, the last press clamped", key::f2, 50, 5, 30,
       [](int n) { return fraction_text(1000 + n, 3); },
       {"   686.51", " 9,873.84", "7,938,087", " 1.61", "29.11", " 77.11", " 28.69", " 321,320", "$889,720",
        "$  41,093"}},
      {"cleanliness 0.4, the last press clamped", key::f7, 56, 14, 31,
       [](int n) { return fraction_text(std::max(950 - 10 * n, 400), 2); },
       {"   625.28", "10,406.00", "7,560,083", " 4.40", "28.70", " 76.70", " 28.29", " 321,320", "$810,357",
        "$ -38,270"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Session s;
    start_on_design(s);
    for (int n = 1; n <= k.presses; ++n) ASSERT_TRUE(press_and_see(s, k.key, k.row, k.col, k.shown(n))) << n;
    EXPECT_TRUE(s.wait_for([&] { return mismatches(s, k.figures).empty(); }))
        << ::testing::PrintToString(mismatches(s, k.figures)) << "\n" << screen_text(s);
  }
}

TEST(OperatorConsole, BackpressureLevelsColourTheValueAndTheLineAndATripShowsNoOutput) {
  Session s;
  start_on_design(s);
  const struct {
    int half_degrees;  // intake reached by F6
    int pc_color;
    std::string_view line;
  } levels[] = {
      {150, 14, "Recommemded condenser in.Hg exceeded."},  // 75 F: level 1
      {200, 12, "Condenser high back pressure alarm.  "},  // 100 F: level 2
  };
  int at = 96;
  for (const auto& level : levels) {
    SCOPED_TRACE(level.line);
    while (at < level.half_degrees) ASSERT_TRUE(press_and_see(s, key::f6, 11, 30, intake_text(++at)));
    ASSERT_TRUE(s.wait_for_text(22, 40, level.line)) << screen_text(s);
    wait_until_idle(s);  // the rest of the frame, and the pass that follows, have come
    EXPECT_EQ(s.cell(11, 71).fg_index, ansi_of_pc(level.pc_color)) << "the backpressure value";
    EXPECT_EQ(s.cell(22, 40).fg_index, ansi_of_pc(level.pc_color));
    EXPECT_EQ(s.cell(12, 70).fg_index, ansi_of_pc(7)) << "the rise is within its limit";
    EXPECT_EQ(s.text(24, 40, 37), "NPDES discharge temp' limit exceeded.");
    EXPECT_EQ(s.cell(24, 40).fg_index, ansi_of_pc(14));
    EXPECT_EQ(s.cell(13, 70).fg_index, ansi_of_pc(14)) << "the outlet temperature value";
  }
  wait_until_idle(s);
  s.send(key::alt_c);
  ASSERT_TRUE(s.wait_for([&] { return shows(s, golden::design_screen); })) << screen_text(s);

  // A trip: the air leak raised by 0.01 in.Hg 556 times. The leak is not
  // shown, so each Alt-4 is followed by an intake step whose display is
  // waited for; F6 and F5 alternate, which puts the intake back to 48 F
  // after every pair. The intake step is served first but the Alt-4 before
  // it is served in the same pass, before that pass shows the intake.
  for (int n = 1; n <= 556; ++n) {
    s.send(key::alt_4);
    ASSERT_TRUE(press_and_see(s, n % 2 ? key::f6 : key::f5, 11, 30, intake_text(n % 2 ? 97 : 96))) << n;
  }
  ASSERT_TRUE(s.wait_for_text(22, 40, "Reactor SCRAM on condenser pressure. ")) << screen_text(s);
  // The last Alt-4 may be served after the pass has solved; its figures
  // then come with the pass after the one that shows the intake.
  wait_until_idle(s);
  EXPECT_TRUE(s.cell(22, 40).is_blinking);
  EXPECT_EQ(s.cell(22, 40).fg_index, ansi_of_pc(12));
  EXPECT_EQ(s.text(11, 70, 5), " 9.15");
  EXPECT_TRUE(s.cell(11, 70).is_blinking);
  EXPECT_EQ(s.cell(11, 70).fg_index, ansi_of_pc(12));
  EXPECT_EQ(s.text(6, 45, 30), "Gross MWE                 0.00");
  EXPECT_EQ(s.text(7, 45, 30), "Gross HR (btu/kwhr)       0.00");
  EXPECT_NE(s.text(20, 67, 8), "$      0") << "the day's value stays as solved";
}

// The intake driven by F6 and F5 across the edge of the fitted range
// (87.4 F at design otherwise): beyond it row 2 carries the fit note in
// yellow, steady, over figures as the model computes them; F5 back within
// the fit blanks the row again.
TEST(OperatorConsole, FitNoteStandsOnRowTwoWhileTheIntakeIsBeyondTheFit) {
  constexpr std::string_view beyond = "Beyond the model's fit: figures suspect";
  const struct {
    int half_degrees;  // the intake, reached from the stop before by F6 or F5
    bool is_noted;
    std::string_view gain;  // gain or loss per day
  } stops[] = {
      {96, false, "$       0"},  {174, false, "$ -41,902"}, {176, true, "$ -40,757"},
      {198, true, "$  46,418"},  {200, true, "$  61,896"},  {174, false, "$ -41,902"},
      {96, false, "$       0"},  {58, false, "$     207"},
  };
  Session s;
  start_on_design(s);
  int at = 96;
  for (const auto& stop : stops) {
    SCOPED_TRACE(intake_text(stop.half_degrees));
    while (at != stop.half_degrees) {
      bool is_up = at < stop.half_degrees;
      at += is_up ? 1 : -1;
      ASSERT_TRUE(press_and_see(s, is_up ? key::f6 : key::f5, 11, 30, intake_text(at)));
    }
    wait_until_idle(s);
    std::string note = stop.is_noted ? std::string(beyond) : std::string(beyond.size(), ' ');
    EXPECT_EQ(s.row_text(2), std::string(20, ' ') + note + std::string(21, ' ')) << screen_text(s);
    for (int col = 21; col <= 59; ++col) {
      CellView c = s.cell(2, col);
      EXPECT_FALSE(c.is_blinking) << col;
      if (c.ch != U' ') {
        EXPECT_EQ(c.fg_index, ansi_of_pc(14)) << col;
      }
    }
    EXPECT_EQ(s.text(21, 66, 9), stop.gain);
  }
}

TEST(OperatorConsole, ZeroGainLossTakesThePresentOutputAsTheBaseline) {
  Session s;
  start_on_design(s);
  ASSERT_TRUE(press_and_see(s, key::f6, 11, 30, " 48.5"));
  ASSERT_TRUE(s.wait_for([&] { return s.text(21, 66, 9) != "$       0"; }));
  std::string gross = s.text(6, 66, 9);
  wait_until_idle(s);
  ASSERT_TRUE(press_and_see(s, key::alt_1, 21, 66, "$       0"));
  EXPECT_EQ(s.text(6, 66, 9), gross);
}

// Another program writing to the terminal leaves its text on the screen
// until Alt-R sends the whole page again.
TEST(OperatorConsole, RefreshWipesWhatAnotherProgramWroteOnTheTerminal) {
  SessionOptions o;
  o.keeps_terminal_open = true;
  Session s(o);
  start_on_design(s);
  ASSERT_TRUE(s.wait_until_idle());  // Alt-R comes between passes
  s.write_from_elsewhere("\x1b[2;3Hmessage from another program\x1b[19;60Hxx");
  ASSERT_TRUE(s.wait_for([&] { return s.text(2, 3, 7) == "message"; })) << screen_text(s);
  s.send(key::alt_r);
  ASSERT_TRUE(s.wait_for([&] { return shows(s, golden::design_screen); })) << screen_text(s);
}

TEST(OperatorConsole, HelpPagesShowAndReturnToTheMainScreen) {
  Session s;
  start_on_design(s);
  const struct {
    std::string_view key;
    std::string_view page;
    int title_col, title_length;
  } pages[] = {
      {key::alt_h, golden::brief_page_text, 27, 19},
      {key::alt_j, golden::additional_page_text, 25, 24},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.title_col);
    wait_until_idle(s);  // the page left comes back at the head of a pass
    s.send(page.key);
    ASSERT_TRUE(s.wait_for([&] { return shows(s, page.page); })) << screen_text(s);
    for (int col = page.title_col; col < page.title_col + page.title_length; ++col)
      EXPECT_EQ(s.cell(2, col).fg_index, ansi_of_pc(10));
    EXPECT_EQ(s.cell(4, 1).fg_index, ansi_of_pc(7));
    EXPECT_EQ(s.cell(25, 50).fg_index, ansi_of_pc(10));
    s.send(key::space);
    ASSERT_TRUE(s.wait_for([&] { return shows(s, golden::design_screen); })) << screen_text(s);
  }

  // A keystroke typed on the main screen waits in the queue; the page
  // asked for next takes it at once and is left. Both come in one write,
  // so that the page is asked for before the pass that the keystroke
  // wakes has begun to draw.
  wait_until_idle(s);
  s.send(std::string("a") + std::string(key::alt_h));
  s.wait_for_quiet(200ms);
  EXPECT_TRUE(shows(s, golden::design_screen)) << screen_text(s);
  wait_until_idle(s);
  s.send(key::alt_h);
  ASSERT_TRUE(s.wait_for([&] { return shows(s, golden::brief_page_text); })) << screen_text(s);
  s.wait_for_quiet(200ms);
  EXPECT_TRUE(shows(s, golden::brief_page_text)) << "this time the page waits";

  // Alt-X from the page: the exit line is written on the help page, and
  // ending after a help page has been shown blanks the screen.
  s.send(key::alt_x);
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(screen_text(s), golden::blank_page_text());
}

TEST(OperatorConsole, ExitFromTheMainScreenLeavesTheScreenWithTheExitLine) {
  SessionOptions o;
  o.rows = 26;  // the shell's prompt goes below the page without a scroll
  Session s(o);
  start_on_design(s);
  s.send(key::alt_x);
  ASSERT_EQ(s.wait_exit(), 0);
  std::string expected = golden::padded(golden::design_screen);
  expected.replace(24 * 81, 80, "Program ended." + std::string(41, ' ') + "CORVALE simulator4-28-94 ");
  EXPECT_EQ(screen_text(s), expected);
}

// The flow is driven down 1 % a press. Near 115,000 gpm the heat-rejection
// iteration stops meeting its test and the screen says so; further down a
// pass fails. A help page shown first changes the display mode, yet the
// failure's report stays in view, and the run ends as a failure.
TEST(OperatorConsole, FlowDrivenDownUntilAPassFailsShowsTheFailureScreen) {
  SessionOptions o;
  o.rows = 26;
  Session s(o);
  start_on_design(s);
  wait_until_idle(s);
  s.send(key::alt_h);
  ASSERT_TRUE(s.wait_for([&] { return shows(s, golden::brief_page_text); })) << screen_text(s);
  s.send(" ");
  ASSERT_TRUE(s.wait_for([&] { return shows(s, golden::design_screen); })) << screen_text(s);
  bool is_noted = false;
  bool has_failed = false;
  for (int n = 1; n <= 300 && !has_failed; ++n) {
    std::string flow = s.text(8, 28, 7);
    s.send(key::f3);
    ASSERT_TRUE(s.wait_for([&] {
      has_failed = s.text(24, 1, 18) == "Unable to compute!";
      return has_failed || s.text(8, 28, 7) != flow;
    })) << n;
    is_noted = is_noted || s.text(2, 21, 39) == "Solution not converged: iteration limit";
  }
  ASSERT_TRUE(has_failed) << screen_text(s);
  EXPECT_TRUE(is_noted);
  ASSERT_EQ(s.wait_exit(), 1);
  EXPECT_EQ(s.text(24, 1, 18), "Unable to compute!");
  EXPECT_EQ(s.text(25, 1, 14), "Program ended.");
  EXPECT_EQ(s.text(25, 56, 24), "CORVALE simulator4-28-94");
  EXPECT_EQ(s.text(1, 5, 9), "=======  ") << "the main screen stays around the messages";
}

}  // namespace
}  // namespace corvale::e2e
