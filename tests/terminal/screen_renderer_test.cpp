#include "services/terminal/screen_renderer.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

std::string visible(std::string s) {
  std::string out;
  for (char c : s) out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
  return out;
}

// A renderer that has drawn a blank light-grey page on a cleared terminal.
struct DrawnPage : ::testing::Test {
  ScreenRenderer r;
  Page page{};
  void SetUp() override {
    r.take_cleared({});
    ASSERT_FALSE(r.render(page, {}).empty());
  }
  std::string frame() { return visible(r.render(page, {})); }
  void put(int row, int col, std::string_view text, std::uint8_t attr = 0x07) {
    for (std::size_t i = 0; i < text.size(); ++i) page[cell_index(row, col + static_cast<int>(i))] = Cell{text[i], attr};
  }
};

TEST_F(DrawnPage, UnchangedPageSendsNothing) {
  EXPECT_EQ(frame(), "");
  EXPECT_EQ(frame(), "");
}

TEST_F(DrawnPage, ChangedRunsAreSentWithMovesAndColoursOnlyWhereNeeded) {
  const struct {
    const char* name;
    int row, col;
    std::string_view text;
    std::uint8_t attr;
    const char* expected;
  } cases[] = {
      {"one cell, same colour", 5, 10, "Z", 0x07, "\\e[5;10HZ"},
      {"a run in light red", 5, 10, "ABC", 0x0C, "\\e[5;10H\\e[91mABC"},
      {"blinking light red", 5, 10, "ABC", 0x8C, "\\e[5;10H\\e[5mABC"},
      {"blink off again, yellow", 5, 10, "ABC", 0x0E, "\\e[5;10H\\e[93;25mABC"},
      {"column 1", 7, 1, "x", 0x0E, "\\e[7Hx"},
      {"a character that is no printable ASCII", 8, 1, "\x01", 0x0E, "\\e[8H?"},
      {"background bits change no colour", 8, 1, "?", 0x1E, "\\e[8H?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.row, c.col, c.text, c.attr);
    EXPECT_EQ(frame(), c.expected);
  }
}

TEST_F(DrawnPage, ShortGapsOfTheSameColourAreRewrittenRatherThanJumped) {
  put(3, 10, "A");
  put(3, 14, "B");  // three unchanged blanks between
  put(3, 30, "C");  // far: a move
  EXPECT_EQ(frame(), "\\e[3;10HA   B\\e[3;30HC");
  put(4, 10, "A", 0x0A);
  put(4, 12, "B", 0x0A);  // the blank between is grey: rewriting it costs colours
  EXPECT_EQ(frame(), "\\e[4;10H\\e[92mA\\e[4;12HB");
}

TEST_F(DrawnPage, AfterTheLastColumnTheNextRunMovesExplicitly) {
  put(9, 80, "E");
  put(10, 1, "F");
  EXPECT_EQ(frame(), "\\e[9;80HE\\e[10HF");
}

TEST_F(DrawnPage, FramesAreWrappedWhenSynchronized) {
  r.set_synchronized(true);
  EXPECT_EQ(frame(), "") << "an unchanged frame sends not even the wrapping";
  put(2, 2, "Q");
  EXPECT_EQ(frame(), "\\e[?2026h\\e[2;2HQ\\e[?2026l");
}

TEST_F(DrawnPage, SmallTerminalShowsTheMessageOnceAndTheWholePageWhenEnlarged) {
  EXPECT_EQ(visible(r.render(page, {24, 100})), "\\e[0m\\e[2J\\e[Hneeds at least 80x25, this terminal is 100x24");
  EXPECT_FALSE(r.shows_page());
  EXPECT_EQ(r.render(page, {24, 100}), "");
  EXPECT_EQ(visible(r.render(page, {10, 20})), "\\e[0m\\e[2J\\e[Hneeds at least 80x25");
  std::string whole = r.render(page, {25, 80});
  EXPECT_TRUE(whole.starts_with("\x1b[0m\x1b[2J\x1b[1H\x1b[0;37;40m")) << visible(whole);
  EXPECT_TRUE(r.shows_page());
  EXPECT_EQ(r.render(page, {25, 80}), "");
}

TEST_F(DrawnPage, ForgottenScreenIsClearedAndSentWhole) {
  r.forget_screen();
  std::string whole = r.render(page, {});
  EXPECT_TRUE(whole.starts_with("\x1b[0m\x1b[2J")) << visible(whole);
  EXPECT_GT(whole.size(), 2000u);
}

TEST(ScreenRenderer, FirstFrameOnAClearedTerminalSendsEveryCellOnce) {
  ScreenRenderer r;
  r.take_cleared({});
  Page page{};
  std::string first = r.render(page, {});
  EXPECT_TRUE(first.starts_with("\x1b[1H\x1b[0;37;40m")) << visible(first);
  EXPECT_EQ(first.find("\x1b[2J"), std::string::npos) << "cleared once already";
  EXPECT_EQ(std::count(first.begin(), first.end(), ' '), screen_rows * screen_cols);
}

TEST(ScreenRenderer, PcColoursMapOntoAnsiNumbers) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(ansi_color(pc), expected[pc]) << "PC colour " << pc;
  EXPECT_EQ(sgr_for(0x8C), "0;91;40;5");
  EXPECT_EQ(sgr_for(0x01), "0;34;40");
}

}  // namespace
}  // namespace corvale
