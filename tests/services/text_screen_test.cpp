/*
 * Checks the cursor, wrapping, scrolling, colour and page rules of TextScreen by writing text and
 * reading cells back. Text goes to the active page at the cursor, and a write that fills the last
 * cell of row 25 leaves wrap_pending set instead of scrolling. The next write or line end carries
 * out that scroll first, so several tests depend on the exact order of locate(), write_text() and
 * end_line().
 */
#include "services/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include "tests/test_support.h"

namespace corvale {
namespace {

// A page of -1 stands for the active page at the time of the call.
std::string row_text(const TextScreen& t, int row, int page = -1) {
  return test::row_text(t.pages[page < 0 ? t.active_page : page], row);
}

// A screen with a distinct letter at column 1 of every row, to see scrolls.
TextScreen lettered() {
  TextScreen t;
  // Cells are set directly, so the cursor stays where it was. Row 1 gets 'A' and row 25 gets 'Y',
  // so after one scroll row 1 shows 'B'.
  for (int r = 1; r <= screen_rows; ++r) t.at(r, 1).ch = static_cast<char>('A' + r - 1);
  return t;
}

TEST(TextScreen, FitRuleMovesShortTextToNextRowAndWrapsLongText) {
  TextScreen t;
  t.locate(3, 70);
  // From column 70 only 11 cells remain, too few for 20 characters, but a whole row can hold them.
  // The text therefore starts at column 1 of row 4.
  t.write_text(std::string(20, 'x'));
  EXPECT_EQ(t.at(3, 70).ch, ' ');
  EXPECT_EQ(t.at(4, 1).ch, 'x');
  EXPECT_EQ(t.at(4, 20).ch, 'x');
  EXPECT_EQ(t.row, 4);
  EXPECT_EQ(t.col, 21);

  t.locate(10, 70);
  t.write_text(std::string(90, 'y'));  // longer than a row: written from where it stands
  EXPECT_EQ(t.at(10, 70).ch, 'y');
  EXPECT_EQ(t.at(11, 79).ch, 'y');  // 11 characters on row 10, 79 on row 11
  EXPECT_EQ(t.at(11, 80).ch, ' ');
  EXPECT_EQ(t.row, 11);
  EXPECT_EQ(t.col, 80);
}

TEST(TextScreen, EmptyTextAtLastColumnDoesNothing) {
  TextScreen t;
  t.locate(5, 80);
  t.write_text("");
  EXPECT_EQ(t.row, 5);
  EXPECT_EQ(t.col, 80);
}

TEST(TextScreen, TextEndingInColumn80OfRow24GoesToRow25) {
  TextScreen t = lettered();
  t.locate(24, 71);
  t.write_text("0123456789");
  EXPECT_EQ(t.row, 25);
  EXPECT_EQ(t.col, 1);
  EXPECT_FALSE(t.wrap_pending);
  EXPECT_EQ(t.at(1, 1).ch, 'A');  // nothing scrolled
}

TEST(TextScreen, TextEndingInColumn80OfRow25DefersTheScroll) {
  TextScreen t = lettered();
  t.locate(25, 71);
  t.write_text("0123456789");
  EXPECT_TRUE(t.wrap_pending);
  EXPECT_EQ(t.at(1, 1).ch, 'A');
  EXPECT_EQ(t.at(25, 80).ch, '9');

  t.write_text("z");  // the next character scrolls first
  EXPECT_EQ(t.at(1, 1).ch, 'B');
  EXPECT_EQ(t.at(24, 80).ch, '9');
  EXPECT_EQ(t.at(25, 1).ch, 'z');
  EXPECT_EQ(t.col, 2);
}

TEST(TextScreen, PendingWrapCountsAsColumnZeroForTheFitRule) {
  TextScreen t;
  t.locate(25, 80);
  t.write_text("x");
  ASSERT_TRUE(t.wrap_pending);
  // Counting the pending cursor as still in column 80 would make the text look too long for its
  // row and scroll a second time, moving 'x' up to row 23.
  t.write_text(std::string(80, 'w'));  // fits after the deferred scroll: one scroll only
  EXPECT_EQ(t.at(24, 80).ch, 'x');
  EXPECT_EQ(row_text(t, 25), std::string(80, 'w'));
}

TEST(TextScreen, LineEndAfterColumn80LeavesOneEmptyLine) {
  TextScreen t = lettered();
  t.locate(10, 71);
  t.write_text("0123456789");
  // The text has already moved the cursor to row 11, column 1, so the line end goes on to row 12
  // and row 11 stays empty.
  t.end_line();
  EXPECT_EQ(t.row, 12);

  t.locate(25, 71);
  t.write_text("0123456789");
  t.end_line();  // two scrolls: the deferred one and the line end's
  EXPECT_EQ(t.at(1, 1).ch, 'C');
  EXPECT_EQ(t.at(23, 80).ch, '9');
  EXPECT_EQ(row_text(t, 24), std::string(80, ' '));
  EXPECT_EQ(t.row, 25);
  EXPECT_EQ(t.col, 1);
}

TEST(TextScreen, LineEndOnRow25ScrollsTheWholeScreenInTheColourInForce) {
  TextScreen t = lettered();
  t.set_color(12);
  t.locate(25, 5);
  t.end_line();
  EXPECT_EQ(t.at(1, 1).ch, 'B');
  EXPECT_EQ(t.at(24, 1).ch, 'Y');
  EXPECT_EQ(t.at(25, 1), (Cell{' ', 0x0C}));
  EXPECT_EQ(t.row, 25);
}

TEST(TextScreen, ClearBlanksRow25InTheColourInForceAndHomesTheCursor) {
  TextScreen t = lettered();
  t.set_color(10);
  t.locate(25, 40);
  t.clear_screen();
  EXPECT_EQ(t.at(25, 1), (Cell{' ', 0x0A}));
  EXPECT_EQ(t.row, 1);
  EXPECT_EQ(t.col, 1);
}

TEST(TextScreen, SetColorReplacesForegroundAndBlink) {
  TextScreen t;
  // 28 is 16 + 12: the 16 becomes the blink bit 0x80 and the 12 stays as foreground 0x0C, giving
  // 0x8C.
  t.set_color(28);
  EXPECT_EQ(t.color, 0x8C);
  t.set_color(7);
  EXPECT_EQ(t.color, 0x07);
  t.set_color(10);
  t.select_screen(0, 0, 0, 0);
  EXPECT_EQ(t.color, 0x07);
}

TEST(TextScreen, FirstSelectScreenIsAModeChangeThatBlanksEveryPage) {
  TextScreen t = lettered();
  // A mark on a page that is neither active nor visible, to show that the mode change reaches
  // hidden pages too.
  t.pages[3][0].ch = 'Q';
  t.select_screen(0, 0, 2, 2);
  EXPECT_TRUE(t.mode_changed);
  EXPECT_EQ(t.pages[0][0].ch, ' ');
  EXPECT_EQ(t.pages[3][0].ch, ' ');
  EXPECT_EQ(t.active_page, 2);
  EXPECT_EQ(t.visible_page, 2);

  t.at(1, 1).ch = 'P';
  t.select_screen(0, 0, 0, 0);  // same variant: contents kept
  EXPECT_EQ(t.pages[2][0].ch, 'P');
  EXPECT_EQ(t.active_page, 0);
}

TEST(TextScreen, InvalidArgumentsAreIllegalFunctionCallFailures) {
  TextScreen t;
  EXPECT_THROW(t.locate(0, 1), Failure);
  EXPECT_THROW(t.locate(26, 1), Failure);
  EXPECT_THROW(t.locate(1, 81), Failure);
  // Colours end at 31, which is foreground 15 plus 16 for blink. Pages run from 0 to 7, so 8 fails
  // below in either page argument.
  EXPECT_THROW(t.set_color(32), Failure);
  EXPECT_THROW(t.select_screen(1, 0, 0, 0), Failure);
  EXPECT_THROW(t.select_screen(0, 0, 8, 0), Failure);
  EXPECT_THROW(t.select_screen(0, 0, 0, 8), Failure);
  t.locate(25, 80);  // the last cell is a valid place
}

TEST(TextScreen, WritesGoToTheActivePageOnly) {
  TextScreen t;
  t.select_screen(0, 0, 3, 0);
  t.locate(1, 1);
  t.write_text("help");
  EXPECT_EQ(row_text(t, 1, 3).substr(0, 4), "help");
  EXPECT_EQ(row_text(t, 1, 0).substr(0, 4), "    ");
}

}  // namespace
}  // namespace corvale
