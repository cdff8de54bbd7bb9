// Keys typed on a real pseudo-terminal, in the encodings of the terminals
// the console supports, and how each key ends the run.
#include <gtest/gtest.h>

#include <string>

#include "screens.h"
#include "session.h"
#include "tests/test_support.h"

namespace corvale::e2e {
namespace {

constexpr std::string_view power = "Reactor power level (.%)";
constexpr std::string_view intake = "Ocean intake water (F)";
constexpr std::string_view hotwell = "Hotwell dev F";

struct Field {
  int row;
  std::string_view label;
  std::string_view design;   // the value at start
  std::string_view stepped;  // after one step up
};

// A step is 0.001 for the power, 0.5 for the intake and 0.1 for the hotwell deviation. The values
// are compared as text, so the number of decimals counts too.
constexpr Field power_field{5, power, "1.000", "1.001"};
constexpr Field intake_field{11, intake, "48.0", "48.5"};
constexpr Field hotwell_field{14, hotwell, "1.5", "1.6"};

// One step up and one step down of a field, both typed in one encoding.
struct KeyPair {
  const char* encoding;
  Field field;
  std::string_view up;
  std::string_view down;
  const char* term = "xterm-256color";
};

// An eighth-bit meta key is the character plus 0x80: `3` is 0x33, so Alt-3 is 0xb3. In the
// progressive protocol the number after the semicolon is one plus the modifier bits: 67 is 1 + 2
// for Alt + 64 for Caps Lock, and the lock must not hide the Alt. The literal for Esc and `3` is
// split because a hex escape takes in every hex digit that follows, so the `3` would become part
// of it.
const KeyPair key_pairs[] = {
    {"xterm, VTE: F6 F5", intake_field, "\x1b[17~", "\x1b[15~"},
    {"xterm, VTE, tmux: Shift-F6 Ctrl-F5", intake_field, "\x1b[17;2~", "\x1b[15;5~"},
    {"progressive protocol: Alt-F6 press, F5 repeat", intake_field, "\x1b[17;3:1~", "\x1b[15;1:2~"},
    {"rxvt: Ctrl-F6 Shift-F5", intake_field, "\x1b[17^", "\x1b[15$"},
    {"rxvt: Shift-F6 Ctrl-Shift-F5", intake_field, "\x1b[29~", "\x1b[15@"},
    {"Linux console: Shift-F6 Shift-F5", intake_field, "\x1b[32~", "\x1b[31~", "linux"},
    {"Linux console: F2 F1", power_field, "\x1b[[B", "\x1b[[A", "linux"},
    {"xterm, screen, tmux: F2 F1", power_field, "\x1bOQ", "\x1bOP"},
    {"xterm, tmux: Shift-F2 Ctrl-F1", power_field, "\x1b[1;2Q", "\x1b[1;5P"},
    {"older xterm, konsole: Shift-F2 Ctrl-F1", power_field, "\x1bO2Q", "\x1bO5P"},
    {"VT220, rxvt, screen: F2 F1", power_field, "\x1b[12~", "\x1b[11~"},
    {"Esc prefix: Alt-3 Alt-2", hotwell_field, "\x1b" "3", "\x1b" "2"},
    {"eighth-bit meta: Alt-3 Alt-2", hotwell_field, "\xb3", "\xb2"},
    {"modifyOtherKeys: Alt-3 Alt-2", hotwell_field, "\x1b[27;3;51~", "\x1b[27;3;50~"},
    {"CSI u: Alt-3 Alt-2", hotwell_field, "\x1b[51;3u", "\x1b[50;3u"},
    {"progressive protocol: Alt-3 with Caps Lock, Alt-2 with Num Lock", hotwell_field, "\x1b[51;67u",
     "\x1b[50;131u"},
    {"progressive protocol, other layout: Alt on the keys of 3 and 2", hotwell_field, "\x1b[34::51;3u",
     "\x1b[233::50;3u"},
};

TEST(ConsoleKeys, EveryEncodingStepsAFieldUpAndDown) {
  for (const KeyPair& k : key_pairs) {
    SCOPED_TRACE(k.encoding);
    // A new session for each entry, since the terminal type is set at the start and no step may
    // carry over from the entry before.
    SessionOptions o;
    o.term = k.term;
    Session s(o);
    start(s);
    ASSERT_EQ(value_after(s, k.field.row, k.field.label), k.field.design);
    s.send(k.up);
    // The step is waited for before the down key is sent; otherwise the design value still on the
    // screen could pass for the result of stepping back.
    ASSERT_TRUE(s.wait_for([&] { return value_after(s, k.field.row, k.field.label) == k.field.stepped; }))
        << value_after(s, k.field.row, k.field.label);
    s.send(k.down);
    ASSERT_TRUE(s.wait_for([&] { return value_after(s, k.field.row, k.field.label) == k.field.design; }))
        << value_after(s, k.field.row, k.field.label);
  }
}

// Alt-3 steps the hotwell deviation; these are other keys and must not.
TEST(ConsoleKeys, AltWithShiftOrCtrlOrTheKeypadIsNotTrapped) {
  const struct {
    const char* key;
    std::string_view bytes;
  } cases[] = {
      {"Alt-Shift-3, Esc prefix", "\x1b#"},
      {"Alt-Shift-3, eighth bit", "\xa3"},
      {"Alt-Shift-3, progressive protocol", "\x1b[51;4u"},
      {"Ctrl-Alt-3, progressive protocol", "\x1b[51;7u"},
      {"Ctrl-Alt-3, modifyOtherKeys", "\x1b[27;7;51~"},
      {"Alt-Shift-3, modifyOtherKeys", "\x1b[27;4;35~"},
      {"Alt with keypad 3, progressive protocol", "\x1b[57402;3u"},
      {"a malformed sequence", "\x1b[51;3;;;;;;;;;;x"},
  };
  // One session serves all the cases, so each must leave the intake at 48.0 again: from 48.5 the
  // next F6 would not show 48.5 as its result.
  Session s;
  start(s);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // F6 after the key: by the time its step shows, the key before it has
    // been classified and any action of it served.
    s.send(c.bytes);
    s.send(test::xterm_key::f6);
    ASSERT_TRUE(s.wait_for([&] { return value_after(s, intake_field.row, intake) == "48.5"; }));
    // Checked only after the F6 step shows; earlier, an unchanged value could just mean that the
    // key had not been read yet.
    EXPECT_EQ(value_after(s, hotwell_field.row, hotwell), "1.5");
    s.send("\x1b[15~");
    ASSERT_TRUE(s.wait_for([&] { return value_after(s, intake_field.row, intake) == "48.0"; }));
  }
}

TEST(ConsoleKeys, AltXLeavesTheExitLineAndRestoresTheTerminal) {
  // The same key in each encoding; the eighth-bit form of `x`, 0x78, is 0xf8. The capital `X` that
  // Caps Lock gives after the Esc prefix must end the run as well.
  const struct {
    const char* encoding;
    std::string_view bytes;
  } cases[] = {
      {"Esc prefix", "\x1bx"},
      {"Esc prefix with Caps Lock", "\x1bX"},
      {"eighth-bit meta", "\xf8"},
      {"modifyOtherKeys", "\x1b[27;3;120~"},
      {"progressive protocol", "\x1b[120;3u"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    SessionOptions o;
    o.rows = 26;  // room for the prompt below the page without a scroll
    Session s(o);
    start(s);
    s.send(c.bytes);
    std::optional<int> status = s.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(s.text(25, 1, 14), "Program ended.");
    // The 24 characters from column 56 end at column 79, one short of the right edge of an
    // 80-column row.
    EXPECT_EQ(s.text(25, 56, 24), "CORVALE simulator4-28-94");
    EXPECT_EQ(s.cell(25, 1).fg_index, 10) << "light green";
    EXPECT_TRUE(shows_main_screen(s)) << "the last screen stays";
    EXPECT_TRUE(same_line_settings(s.line_settings(), s.initial_line_settings()));
    EXPECT_TRUE(s.screen().is_cursor_visible());
    EXPECT_EQ(s.screen().cursor_row(), 26);
    EXPECT_EQ(s.screen().cursor_col(), 1);
  }
}

TEST(ConsoleKeys, OnAPageOfExactlyTwentyFiveRowsThePromptScrollsThePageUpOneRow) {
  // With no row to spare below the page, the exit line written on row 25 ends up on row 24 and the
  // cursor stands on a blank last row.
  Session s;
  start(s);
  s.send("\x1bx");
  // The exit status is an optional, and an empty one does not equal 0, so a run that has not ended
  // fails here too.
  ASSERT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(s.text(24, 1, 14), "Program ended.");
  EXPECT_EQ(s.row_text(25), std::string(80, ' '));
  EXPECT_EQ(s.screen().cursor_row(), 25);
}

TEST(ConsoleKeys, CtrlCEndsTheRunWithoutTheExitLine) {
  const struct {
    const char* encoding;
    std::string_view bytes;
  } cases[] = {
      {"control byte", "\x03"},
      {"progressive protocol", "\x1b[99;5u"},
      {"modifyOtherKeys", "\x1b[27;5;99~"},
      {"Pause key, progressive protocol", "\x1b[57362u"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    SessionOptions o;
    o.rows = 26;
    Session s(o);
    start(s);
    s.send(c.bytes);
    std::optional<int> status = s.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    // Row 25 is where Alt-X leaves its exit line on a screen of this height, so a blank row shows
    // that none was written.
    EXPECT_EQ(s.row_text(25), std::string(80, ' '));
    EXPECT_TRUE(shows_main_screen(s));
    EXPECT_TRUE(same_line_settings(s.line_settings(), s.initial_line_settings()));
    EXPECT_TRUE(s.screen().is_cursor_visible());
  }
}

TEST(ConsoleKeys, LoneEscLeavesAHelpPageAndAnEndAfterAHelpPageBlanksTheScreen) {
  Session s;
  start(s);
  s.send("\x1bh");
  ASSERT_TRUE(s.wait_for([&] { return !shows_main_screen(s); }));
  s.send("\x1b");  // Esc alone: a key once no further byte follows
  // Waiting here also keeps the next key's bytes away from the lone Esc, which counts as a key
  // only when nothing follows it.
  ASSERT_TRUE(s.wait_for([&] { return shows_main_screen(s); }));
  s.send("\x1bx");
  ASSERT_EQ(s.wait_exit(), 0);
  // The main page was back on the screen before the end, yet it does not stay as it does when no
  // help page was opened: all 25 rows are blank and the cursor is at the top left.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.row_text(row), std::string(80, ' ')) << "row " << row;
  EXPECT_EQ(s.screen().cursor_row(), 1);
  EXPECT_EQ(s.screen().cursor_col(), 1);
  EXPECT_TRUE(s.screen().is_cursor_visible());
}

TEST(ConsoleKeys, CtrlZRestoresTheTerminalAndResumingRedrawsTheScreen) {
  // A session leader's group is orphaned, so the stop itself is discarded
  // and the program resumes at once: what is seen is the way out and back.
  Session s;
  start(s);
  // The first drawing must be over before the offset is taken, or its own output could be mistaken
  // for the redraw.
  ASSERT_TRUE(s.wait_for_quiet(100ms));
  std::size_t before = s.bytes_received();
  s.send("\x1a");
  ASSERT_TRUE(s.wait_for([&] {
    std::string after = s.output().substr(before);
    // Showing the cursor marks the way out. Hiding it and clearing the screen are both searched
    // for from that point on, in either order, so only output after the way out counts as the
    // return.
    std::size_t shown = after.find("\x1b[?25h");
    return shown != std::string::npos && after.find("\x1b[?25l", shown) != std::string::npos &&
           after.find("\x1b[2J", shown) != std::string::npos && shows_main_screen(s);
  })) << s.output().substr(before);
  // The settings differ from the initial ones again once the console has taken the terminal back;
  // the F6 step then shows that keys are still read.
  EXPECT_FALSE(same_line_settings(s.line_settings(), s.initial_line_settings()));
  s.send(test::xterm_key::f6);
  EXPECT_TRUE(s.wait_for([&] { return value_after(s, intake_field.row, intake) == "48.5"; }));
}

}  // namespace
}  // namespace corvale::e2e
