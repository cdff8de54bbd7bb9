/*
 * Checks the bytes the screen renderer sends by playing them into StrictTerminal, a small terminal
 * model that records a fault for whatever the renderer must not rely on. A test draws a page,
 * changes it, renders again and asks two things: does the terminal now show the page, and were the
 * bytes as few as expected. The renderer remembers what it has drawn and the terminal remembers
 * its cursor and colours, so each frame builds on the ones before it and must be fed in order.
 * Drawn packages that loop, while the random tests repeat it over many generated pages.
 */
#include "services/terminal/screen_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string_view>
#include <vector>

namespace corvale {
namespace {

// Makes output readable in failure messages and comparable with literals such as "\\e[H". Control
// bytes other than these four pass through unchanged.
std::string visible(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\x1b') {
      out += "\\e";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\b') {
      out += "\\b";
    } else {
      out += c;
    }
  }
  return out;
}

// A terminal of the xterm family as far as the renderer uses it, fed its
// bytes, and strict about what the renderer promises: nothing relies on the
// cursor after a character in the last column (terminals differ there), no
// line feed at the bottom row, no move against an edge, no erase while blink
// is in force, and no sequence beyond those it sends. Erased cells take the
// foreground and background in force, as some terminals do.
class StrictTerminal {
 public:
  struct Shown {
    char ch = ' ';
    int fg = -1;  // ANSI colour number; -1 the terminal's own
    int bg = -1;
    bool is_blinking = false;
  };

  // Starts with blank cells in the terminal's own colours, as after a clear, and not in black. The
  // difference matters to difference(), which asks for background 0.
  explicit StrictTerminal(int rows = screen_rows, int cols = screen_cols)
      : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows * cols)) {}

  // The parser's state lives in members, so a sequence may be split between two calls.
  void feed(std::string_view bytes) {
    for (char ch : bytes) take(static_cast<unsigned char>(ch));
  }
  // Leftovers of an earlier drawing, and colours in force that are not ours.
  void scribble(std::mt19937& rng) {
    // Draws characters from '!' to 'z', any of the 16 foregrounds and 8 backgrounds, and blink on
    // about one cell in five.
    for (Shown& c : cells_) c = {static_cast<char>('!' + rng() % 90), static_cast<int>(rng() % 16), static_cast<int>(rng() % 8), rng() % 5 == 0};
    fg_ = 3;
    bg_ = 4;
    // With blink left on, a renderer that erased before resetting its colours would be caught by
    // erase().
    is_blinking_ = true;
    row_ = 1 + static_cast<int>(rng() % rows_);
    col_ = 1 + static_cast<int>(rng() % cols_);
  }

  // Rows and columns count from 1 as in the control sequences. The caller keeps them in range.
  const Shown& at(int row, int col) const { return cells_[static_cast<std::size_t>((row - 1) * cols_ + col - 1)]; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool is_wrap_pending() const { return is_wrap_pending_; }
  const std::vector<std::string>& faults() const { return faults_; }

  // The first cell of the page that does not show as the page says, or "".
  std::string difference(const Page& page) const {
    // Covers only the page's area; what a larger terminal shows around it is for the test to
    // check.
    for (int row = 1; row <= screen_rows; ++row) {
      for (int col = 1; col <= screen_cols; ++col) {
        // Both sides are compared as the eye sees them, so the expected cell is reduced first, for
        // example a control character to '?'.
        Cell want = seen_as(page[cell_index(row, col)]);
        const Shown& got = at(row, col);
        bool is_blinking = (want.attr & 0x80) != 0;
        // A still blank shows no foreground, so a wrong one there is no difference. A blinking
        // blank is held to its colour.
        bool shows_fg = want.ch != ' ' || is_blinking;
        if (got.ch != want.ch || got.bg != 0 || got.is_blinking != is_blinking ||
            (shows_fg && got.fg != ansi_color(want.attr & 0x0F))) {
          return "at " + std::to_string(row) + "," + std::to_string(col) + ": '" + std::string(1, got.ch) + "' fg " +
                 std::to_string(got.fg) + " bg " + std::to_string(got.bg) + (got.is_blinking ? " blinking" : "") + ", want '" +
                 std::string(1, want.ch) + "' attr " + std::to_string(want.attr);
        }
      }
    }
    return "";
  }

 private:
  void fault(const std::string& what) { faults_.push_back(what + " at " + std::to_string(row_) + "," + std::to_string(col_)); }

  void take(unsigned char b) {
    if (state_ == State::escape) {
      // Only '[' may follow an Esc; another byte is a fault, and parsing goes back to plain text.
      state_ = b == '[' ? State::csi : State::ground;
      params_.clear();
      if (b != '[') fault("escape " + std::to_string(b));
      return;
    }
    if (state_ == State::csi) {
      // Bytes from 0x40 to 0x7E end a sequence, and all others are collected as parameters.
      if (b >= 0x40 && b <= 0x7E) {
        state_ = State::ground;
        control(static_cast<char>(b));
      } else {
        params_ += static_cast<char>(b);
      }
      return;
    }
    if (b == 0x1B) {
      state_ = State::escape;
    } else if (b == '\r') {
      relative("CR");
      col_ = 1;
    } else if (b == '\n') {
      relative("LF");
      // The cursor is held at the edge after the fault, so later bytes still hit a valid cell.
      if (row_ == rows_) fault("LF at the bottom scrolls");
      row_ = std::min(row_ + 1, rows_);
    } else if (b == '\b') {
      relative("BS");
      if (col_ == 1) fault("BS at the left edge");
      col_ = std::max(col_ - 1, 1);
    } else if (b >= 0x20 && b <= 0x7E) {
      if (is_wrap_pending_) fault("character after the last column");
      Shown& c = cells_[static_cast<std::size_t>((row_ - 1) * cols_ + col_ - 1)];
      c = {static_cast<char>(b), fg_, bg_, is_blinking_};
      // The cursor stays on the last column and only the flag changes. Another character would
      // overwrite the same cell, and the check above reports it.
      if (col_ == cols_) {
        is_wrap_pending_ = true;
      } else {
        ++col_;
      }
    } else {
      fault("control byte " + std::to_string(b));
    }
  }

  // Called by the moves and erases that start from the cursor's place, which is uncertain once the
  // last column has been written. The flag is then cleared, so one mistake is not reported again
  // by the next command.
  void relative(const char* what) {
    if (is_wrap_pending_) fault(std::string(what) + " with the cursor behind the last column");
    is_wrap_pending_ = false;
  }

  std::vector<int> numbers() const {
    std::vector<int> out;
    std::string cur;
    // The added ';' closes the last number. An empty field becomes -1, so no parameters at all
    // give {-1} and n[0] below exists in any case, and ";5" gives {-1, 5}.
    for (char c : params_ + ";") {
      if (c == ';') {
        out.push_back(cur.empty() ? -1 : std::stoi(cur));
        cur.clear();
      } else {
        cur += c;
      }
    }
    return out;
  }

  void erase(int from_row, int from_col, int to_row, int to_col) {
    if (is_blinking_) fault("erase with blink in force");
    // Cells are numbered along the rows, so one loop covers part of a line or the rest of the
    // display. Both ends are included.
    for (int i = (from_row - 1) * cols_ + from_col - 1; i <= (to_row - 1) * cols_ + to_col - 1; ++i)
      cells_[static_cast<std::size_t>(i)] = {' ', fg_, bg_, false};
  }

  void control(char final) {
    if (params_.starts_with("?")) {
      // The only private sequences accepted are the start and end of a synchronized update, and
      // they change nothing here.
      if ((params_ != "?2026" || (final != 'h' && final != 'l'))) fault("private " + params_ + final);
      return;
    }
    std::vector<int> n = numbers();
    int first = n[0];
    // A missing number or 0 counts as 1, as terminals take it, which lets the renderer leave out a
    // 1.
    int count = first <= 0 ? 1 : first;
    auto move_to = [&](int row, int col) {
      if (row < 1 || row > rows_ || col < 1 || col > cols_) fault("move off the screen");
      row_ = std::clamp(row, 1, rows_);
      col_ = std::clamp(col, 1, cols_);
    };
    switch (final) {
      case 'H':
        // An absolute position does not depend on where the cursor was, so it clears the flag
        // without a fault. It is the way to leave the last column.
        is_wrap_pending_ = false;
        move_to(first <= 0 ? 1 : first, n.size() > 1 && n[1] > 0 ? n[1] : 1);
        break;
      case 'G': relative("CHA"); move_to(row_, count); break;
      case 'd': relative("VPA"); move_to(count, col_); break;
      case 'A': relative("CUU"); move_to(row_ - count, col_); break;
      case 'B': relative("CUD"); move_to(row_ + count, col_); break;
      case 'C': relative("CUF"); move_to(row_, col_ + count); break;
      case 'D': relative("CUB"); move_to(row_, col_ - count); break;
      case 'X':
        relative("ECH");
        if (col_ + count - 1 > cols_) fault("ECH past the line end");
        erase(row_, col_, row_, std::min(col_ + count - 1, cols_));
        break;
      case 'K':
        relative("EL");
        if (first > 0) fault("EL other than to the line end");
        erase(row_, col_, row_, cols_);
        break;
      case 'J':
        // Erasing the whole display does not depend on the cursor and does not move it, so
        // relative() is not called.
        if (first == 2) {
          erase(1, 1, rows_, cols_);
        } else {
          relative("ED");
          if (first > 0) fault("ED other than below");
          erase(row_, col_, rows_, cols_);
        }
        break;
      case 'm': sgr(n); break;
      default: fault(std::string("CSI ") + params_ + final);
    }
  }

  void sgr(const std::vector<int>& n) {
    for (int p : n) {
      // Parameters act from left to right, so in "0;95;40" the reset comes first and the colours
      // after it survive. An empty parameter arrives as -1 and also resets.
      if (p <= 0) {
        fg_ = bg_ = -1;
        is_blinking_ = false;
      } else if (p >= 30 && p <= 37) {
        fg_ = p - 30;
      } else if (p >= 90 && p <= 97) {
        // Bright colours follow the eight normal ones: 91 becomes 9.
        fg_ = p - 90 + 8;
      } else if (p >= 40 && p <= 47) {
        bg_ = p - 40;
      } else if (p == 5) {
        is_blinking_ = true;
      } else if (p == 25) {
        is_blinking_ = false;
      } else {
        fault("SGR " + std::to_string(p));
      }
    }
  }

  enum class State { ground, escape, csi };
  int rows_, cols_;
  std::vector<Shown> cells_;
  int row_ = 1, col_ = 1;
  bool is_wrap_pending_ = false;
  int fg_ = -1, bg_ = -1;
  bool is_blinking_ = false;
  State state_ = State::ground;
  std::string params_;
  std::vector<std::string> faults_;
};

// Each character goes one cell further right with the same attribute. The text is not cut at the
// row's end, so the caller must make it fit.
void put(Page& page, int row, int col, std::string_view text, std::uint8_t attr = 0x07) {
  for (std::size_t i = 0; i < text.size(); ++i) page[cell_index(row, col + static_cast<int>(i))] = Cell{text[i], attr};
}

// A renderer and a strict terminal that has been cleared, fed every frame.
struct Drawn : ::testing::Test {
  ScreenRenderer r;
  StrictTerminal term;
  Page page{};
  TerminalSize size{};
  void SetUp() override { draw_first(); }
  void draw_first() {
    // Tells the renderer that the terminal is cleared, which is how term starts out.
    r.take_cleared(size);
    // Even a blank page has to send something the first time, because the terminal's own
    // background is not the page's black.
    ASSERT_FALSE(frame().empty());
  }
  std::string frame() {
    // Rendering also updates what the renderer believes is on screen, so the output must reach
    // term or the two drift apart. Faults add up over term's lifetime, and one from an earlier
    // frame shows up again in later ones.
    std::string out = r.render(page, size);
    term.feed(out);
    EXPECT_EQ(term.faults(), std::vector<std::string>{}) << visible(out);
    EXPECT_EQ(term.difference(page), "") << visible(out);
    return out;
  }
};

TEST(ScreenRenderer, CellsAreComparedAsTheyAreSeen) {
  // The background bits go and the blink bit stays: 0x7C becomes 0x0C, while a blinking blank
  // keeps its whole 0x8E.
  const struct {
    const char* name;
    Cell cell;
    Cell seen;
  } cases[] = {
      {"a letter keeps its foreground", {'A', 0x0C}, {'A', 0x0C}},
      {"the background bits show nothing", {'A', 0x7C}, {'A', 0x0C}},
      {"a blank shows no foreground", {' ', 0x0E}, {' ', 0x00}},
      {"nor on another background", {' ', 0x1A}, {' ', 0x00}},
      {"a blinking blank keeps it", {' ', 0x8E}, {' ', 0x8E}},
      {"a control character is a question mark", {'\x01', 0x0A}, {'?', 0x0A}},
      {"so is a byte above ASCII", {'\xE9', 0x0A}, {'?', 0x0A}},
      {"DEL too", {'\x7F', 0x07}, {'?', 0x07}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(seen_as(c.cell), c.seen);
  }
}

TEST_F(Drawn, UnchangedPageSendsNothing) {
  EXPECT_EQ(frame(), "");
  EXPECT_EQ(frame(), "");
}

TEST_F(Drawn, ForegroundOnlyChangesOfBlanksSendNothing) {
  put(page, 3, 1, "some text", 0x0A);
  frame();
  for (Cell& c : page)
    if (c.ch == ' ') c.attr = 0x1C;  // light red on blue: the blue shows nowhere
  EXPECT_EQ(frame(), "");
  // Column 6 holds the first 't' of "text"; the blank of "some text" is in column 5.
  put(page, 3, 6, " ", 0x0D);
  EXPECT_NE(frame(), "") << "a letter that becomes a blank is drawn";
}

TEST_F(Drawn, BlinkingBlanksAreDrawnAndKeepTheirColour) {
  const struct {
    const char* name;
    std::uint8_t attr;
  } steps[] = {
      {"blink on a blank", 0x8C},
      {"its colour changes", 0x8A},
      {"blink off again", 0x0A},
  };
  // Each step starts from the one before, so the order matters: the last one sends something only
  // because the blanks were blinking until then.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    put(page, 10, 20, "   ", s.attr);
    EXPECT_NE(frame(), "");
  }
  put(page, 10, 20, "   ", 0x0C);
  EXPECT_EQ(frame(), "") << "a still blank's colour is not seen";
}

TEST_F(Drawn, ColourCodesAreSentOnlyWhereTheColourChanges) {
  const struct {
    const char* name;
    std::string_view text;
    std::uint8_t attr;
    const char* ends;  // the frame ends with the colour change and the text
  } cases[] = {
      {"a run in light red", "ABC", 0x0C, "\\e[91mABC"},
      {"blinking light red", "ABC", 0x8C, "\\e[5mABC"},
      {"blink off again, yellow", "ABC", 0x0E, "\\e[93;25mABC"},
      {"the same colour again", "XYZ", 0x0E, "XYZ"},
      {"a character that is no printable ASCII", "\x01", 0x0E, "?"},
      {"background bits change no colour", "Q", 0x1E, "Q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put(page, 5, 10, c.text, c.attr);
    std::string out = visible(frame());
    EXPECT_TRUE(out.ends_with(c.ends)) << out;
    // None of the texts contains an 'm', so counting that letter counts the colour sequences in
    // the frame.
    EXPECT_EQ(std::count(out.begin(), out.end(), 'm'), std::string_view(c.ends).find('m') == std::string_view::npos ? 0 : 1) << out;
  }
}

// Every way from one cell to another that the renderer may use, as bytes;
// the cursor `from` behind the last column is not relied on.
std::vector<std::string> candidate_moves(int r0, int c0, bool is_behind, int r1, int c1) {
  // A count of 1 is left out, which saves a byte: one column right is "\e[C".
  auto csi = [](int n, char final) { return "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + final; };
  std::vector<std::string> out{"\x1b[" + (r1 == 1 ? std::string() : std::to_string(r1)) + (c1 == 1 ? std::string() : ";" + std::to_string(c1)) + "H"};
  // Behind the last column only the absolute position is dependable.
  if (is_behind) return out;
  // The empty string stands for no move in that direction, so the pairs below include purely
  // vertical and purely horizontal moves.
  std::vector<std::string> vertical{""}, horizontal{""};
  if (r1 > r0) vertical.insert(vertical.end(), {std::string(static_cast<std::size_t>(r1 - r0), '\n'), csi(r1 - r0, 'B')});
  if (r1 < r0) vertical.push_back(csi(r0 - r1, 'A'));
  if (r1 != r0) vertical.push_back(csi(r1, 'd'));
  if (c1 > c0) horizontal.push_back(csi(c1 - c0, 'C'));
  if (c1 < c0) horizontal.insert(horizontal.end(), {std::string(static_cast<std::size_t>(c0 - c1), '\b'), csi(c0 - c1, 'D')});
  // A carriage return leads to column 1, from where c1 - 1 steps right remain. From column 10 to
  // 2, "\r\e[C" takes 4 bytes, as many as "\e[8D".
  if (c1 != c0) horizontal.insert(horizontal.end(), {csi(c1, 'G'), "\r", c1 > 1 ? "\r" + csi(c1 - 1, 'C') : "\r"});
  for (const std::string& v : vertical)
    for (const std::string& h : horizontal) out.push_back(v + h);
  return out;
}

// The fewest bytes of a candidate that brings a strict terminal's cursor
// from one cell to the other.
std::size_t shortest_move(int r0, int c0, bool is_behind, int r1, int c1) {
  // Larger than any candidate; it would come back only if none of them worked.
  std::size_t best = 1000;
  for (const std::string& m : candidate_moves(r0, c0, is_behind, r1, c1)) {
    // A new terminal for each candidate keeps the faults of one from counting against the next.
    StrictTerminal t;
    t.feed("\x1b[" + std::to_string(r0) + ";" + std::to_string(c0) + "H");
    // Callers pass column 80 together with is_behind, so this character puts the cursor behind the
    // last column.
    if (is_behind) t.feed("x");
    t.feed(m);
    // Candidates that break a rule, such as a line feed on the bottom row, are left out here, so
    // candidate_moves() need not know the rules.
    if (t.faults().empty() && t.row() == r1 && t.col() == c1 && !t.is_wrap_pending()) best = std::min(best, m.size());
  }
  return best;
}

// Letters in two colours by turns: writing one again costs a colour
// change, so only cursor moves lead from one cell to another.
Page striped_page() {
  Page p{};
  // A row has an even number of columns, so a column has the same colour in every row. Both
  // colours differ from the yellow of the X that is written next.
  for (int i = 0; i < screen_rows * screen_cols; ++i) p[i] = Cell{'x', static_cast<std::uint8_t>(i % 2 ? 0x0A : 0x0C)};
  return p;
}

struct MoveCase {
  int r0, c0;  // where the cursor stands: behind the yellow X written just before; column 81 behind the last
  int r1, c1;  // the next cell to change, to a yellow X
};

// The bytes of the frame that changes only (r1, c1), with the cursor left
// at (r0, c0) by the frame before.
std::string frame_after(const MoveCase& m, StrictTerminal& term) {
  ScreenRenderer r;
  r.take_cleared({});
  Page page = striped_page();
  term.feed(r.render(page, {}));
  // Writing column c0 - 1 leaves the cursor at c0. So c0 starts at 2, and 81 means that the X went
  // into column 80.
  put(page, m.r0, m.c0 - 1, "X", 0x0E);
  term.feed(r.render(page, {}));
  // The new X has the colour already in force, so the frame is the cursor move and that one
  // letter.
  put(page, m.r1, m.c1, "X", 0x0E);
  std::string out = r.render(page, {});
  term.feed(out);
  EXPECT_EQ(term.difference(page), "") << visible(out);
  EXPECT_EQ(term.faults(), std::vector<std::string>{}) << visible(out);
  return out;
}

TEST(ScreenRenderer, CursorMovesAreTheShortestAndLandRight) {
  const struct {
    MoveCase m;
    const char* move;  // "" where several moves are as short
    std::size_t bytes;
  } cases[] = {
      {{5, 10, 5, 10}, "", 0},
      {{5, 10, 5, 11}, "\\e[C", 3},
      {{5, 10, 5, 30}, "", 5},
      {{5, 10, 5, 8}, "\\b\\b", 2},
      {{5, 10, 5, 5}, "\\e[5D", 4},
      {{5, 10, 5, 1}, "\\r", 1},
      {{5, 10, 5, 2}, "", 4},
      {{5, 10, 6, 10}, "\\n", 1},
      {{5, 10, 6, 1}, "\\n\\r", 2},
      {{5, 10, 6, 8}, "\\n\\b\\b", 3},
      {{5, 10, 8, 10}, "\\n\\n\\n", 3},
      {{5, 10, 20, 10}, "", 5},
      {{5, 10, 2, 10}, "\\e[3A", 4},
      {{20, 40, 1, 1}, "\\e[H", 3},
      {{20, 40, 1, 40}, "\\e[d", 3},
      {{20, 40, 3, 41}, "", 7},
      {{25, 3, 25, 60}, "", 5},
      {{24, 79, 25, 1}, "\\n\\r", 2},
      {{12, 81, 13, 1}, "\\e[13H", 5},
      {{12, 81, 12, 5}, "\\e[12;5H", 7},
      {{25, 81, 1, 1}, "\\e[H", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m.r0 << "," << c.m.c0 << " to " << c.m.r1 << "," << c.m.c1);
    StrictTerminal term;
    std::string out = frame_after(c.m, term);
    ASSERT_TRUE(out.ends_with("X")) << visible(out);
    std::string move = visible(out.substr(0, out.size() - 1));
    if (*c.move) {
      EXPECT_EQ(move, c.move);
    }
    EXPECT_EQ(out.size() - 1, c.bytes) << move;
    // The renderer is measured against a search over the candidates as well as against the fixed
    // number. Column 81 is passed as 80 with the flag set.
    EXPECT_EQ(out.size() - 1, shortest_move(c.m.r0, std::min(c.m.c0, 80), c.m.c0 > 80, c.m.r1, c.m.c1)) << move;
  }
}

TEST(ScreenRenderer, RandomCursorMovesAreTheShortestAndLandRight) {
  std::mt19937 rng(11);
  for (int n = 0; n < 300; ++n) {
    MoveCase m{1 + static_cast<int>(rng() % 25), 2 + static_cast<int>(rng() % 80), 1 + static_cast<int>(rng() % 25),
               1 + static_cast<int>(rng() % 80)};
    // Writing the same X there again changes nothing, so the frame would be empty and out.size() -
    // 1 would wrap around to a huge number.
    if (m.r1 == m.r0 && m.c1 == m.c0 - 1) continue;  // the cell just written
    SCOPED_TRACE(testing::Message() << m.r0 << "," << m.c0 << " to " << m.r1 << "," << m.c1);
    StrictTerminal term;
    std::string out = frame_after(m, term);
    EXPECT_EQ(out.size() - 1, shortest_move(m.r0, std::min(m.c0, 80), m.c0 > 80, m.r1, m.c1)) << visible(out);
  }
}

TEST_F(Drawn, UnchangedCellsInBetweenAreWrittenAgainWhereThatIsShorter) {
  put(page, 3, 10, "A");
  put(page, 3, 14, "B");  // three unchanged blanks between: they are any colour
  put(page, 3, 30, "C");  // far: a move
  frame();
  put(page, 3, 10, "a", 0x0A);
  put(page, 3, 14, "b", 0x0A);
  put(page, 3, 30, "c", 0x0A);
  std::string out = visible(frame());
  // After the 'a' three blanks cost 3 bytes and "\e[3C" costs 4, so the blanks are written again.
  // From column 15 to 30 the move costs 5 bytes against 15 blanks.
  EXPECT_TRUE(out.ends_with("\\e[92ma   b\\e[15Cc")) << out;
  put(page, 4, 10, "D", 0x0C);
  put(page, 4, 12, "E", 0x0E);
  put(page, 4, 11, "-", 0x0D);
  frame();
  put(page, 4, 10, "d", 0x0C);
  put(page, 4, 12, "e", 0x0C);  // the cell between is magenta: writing it again costs two colour changes
  out = visible(frame());
  // Here the move "\e[C" takes 3 bytes, while writing the '-' again would take 11 with its two
  // colour changes.
  EXPECT_TRUE(out.ends_with("\\e[91md\\e[Ce")) << out;
}

TEST_F(Drawn, RunsOfBlanksAreErasedWhereThatIsShorter) {
  std::string letters;
  for (int i = 0; i < 80; ++i) letters += static_cast<char>('a' + i % 26);
  for (int row = 1; row <= 6; ++row) put(page, row, 1, letters);  // no erase of the display pays
  const struct {
    const char* name;
    int first, last;          // the columns of row 7 that become blank
    const char* erase;        // in the frame
    std::size_t most_bytes;   // of the frame
  } cases[] = {
      {"the whole row", 1, 80, "\\e[K", 3 + 8},
      {"the row's end", 21, 80, "\\e[K", 3 + 8},
      {"thirty in the middle", 11, 40, "\\e[30X", 5 + 5 + 8},
      {"three in the middle", 11, 13, "   ", 3 + 8},
      {"one at the end", 80, 80, " ", 1 + 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fills the row again, so each case starts from the same full line.
    put(page, 7, 1, letters);
    frame();
    put(page, 7, c.first, std::string(static_cast<std::size_t>(c.last - c.first + 1), ' '), 0x0A);
    std::string out = frame();
    EXPECT_NE(visible(out).find(c.erase), std::string::npos) << visible(out);
    EXPECT_LE(out.size(), c.most_bytes) << visible(out);
    // The renderer must have noted the erased cells as blank, or it would send them again here.
    EXPECT_EQ(r.render(page, size), "");
  }
}

TEST_F(Drawn, EraseRunsWithTheBlinkOff) {
  put(page, 8, 1, std::string(60, '#'));
  frame();
  // Leaves the cursor in column 2 with blink in force, right where the erase has to begin.
  put(page, 8, 1, "!", 0x8C);
  frame();
  put(page, 8, 2, std::string(59, ' '));
  std::string out = visible(frame());  // the strict terminal finds any erase with blink in force
  // No move is needed. The columns after 60 are blank already, so erasing to the end of the line
  // harms nothing.
  EXPECT_EQ(out, "\\e[25m\\e[K") << out;
}

TEST_F(Drawn, APageThatChangesNearlyEverythingStartsFromAnErasedDisplay) {
  for (int row = 1; row <= screen_rows; ++row) put(page, row, 1, std::string(80, '%'), 0x0D);
  frame();
  page = Page{};
  put(page, 12, 30, "alone", 0x0A);
  std::string out = frame();
  EXPECT_TRUE(out.starts_with("\x1b[2J")) << visible(out);
  // The sum is "\e[2J" with 4 bytes, the position "\e[12;30H" with 8, the colour "\e[92m" with 5
  // and the five letters of "alone".
  EXPECT_EQ(out.size(), 4u + 8 + 5 + 5) << visible(out);
}

TEST(ScreenRenderer, OnALargerTerminalNoEraseReachesBesideThePage) {
  ScreenRenderer r;
  StrictTerminal term(30, 100);
  TerminalSize size{30, 100};
  r.take_cleared(size);
  Page page{};
  for (int row = 1; row <= screen_rows; ++row) put(page, row, 1, std::string(80, '%'), 0x0D);
  // The first round draws a full page, and the next two blank most of what is there, which is when
  // erasing to the line end would be tempting.
  for (int n = 0; n < 3; ++n) {
    std::string out = r.render(page, size);
    term.feed(out);
    EXPECT_EQ(out.find("\x1b[K"), std::string::npos) << visible(out);
    EXPECT_EQ(out.find("\x1b[J"), std::string::npos) << visible(out);
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << visible(out);
    EXPECT_EQ(term.difference(page), "");
    // Column 81 and row 26 lie just outside the page, and a background of -1 shows that they were
    // never painted or erased in black.
    for (int row = 1; row <= 30; ++row) EXPECT_EQ(term.at(row, 81).bg, -1) << row;
    for (int col = 1; col <= 100; ++col) EXPECT_EQ(term.at(26, col).bg, -1) << col;
    page = Page{};
    put(page, 3 + n, 1, "short");
  }
  EXPECT_EQ(term.faults(), std::vector<std::string>{});
}

// A page in the shape of the program's screens: words and figures in a few
// colours, runs of blanks of every length, whole blank rows, a blinking
// alarm, an odd byte now and then.
Page random_page(std::mt19937& rng) {
  const std::uint8_t attrs[] = {0x07, 0x0A, 0x0C, 0x0D, 0x0E, 0x8C, 0x1F, 0x87};
  Page p{};
  // Blank cells get random attributes too, with background and blink bits among them, so invisible
  // differences occur in plenty.
  for (Cell& c : p) c.attr = attrs[rng() % 8];
  for (int row = 1; row <= screen_rows; ++row) {
    // Leaves about a quarter of the rows blank.
    if (rng() % 4 == 0) continue;
    int col = 1 + static_cast<int>(rng() % 20);
    while (col <= screen_cols) {
      int len = 1 + static_cast<int>(rng() % 12);
      std::uint8_t attr = attrs[rng() % 8];
      for (int i = 0; i < len && col <= screen_cols; ++i, ++col) {
        int pick = static_cast<int>(rng() % 40);
        // One character in forty is a control byte, which must show as '?', and one is a blank
        // inside a word.
        char ch = pick == 0 ? '\x07' : pick == 1 ? ' ' : static_cast<char>('a' + pick % 26);
        p[cell_index(row, col)] = Cell{ch, attr};
      }
      // About a third of the gaps may be up to 29 columns wide and the rest at most 2, so that
      // moving, rewriting and erasing all get their turn.
      col += static_cast<int>(rng() % 3 == 0 ? rng() % 30 : rng() % 3);
    }
  }
  return p;
}

// `b` made from `a` as a key press changes a screen: a few fields, or a
// colour over blanks, or a new page altogether.
Page changed_page(const Page& a, std::mt19937& rng) {
  // A quarter of the changes are new pages and a quarter recolour blanks. The other half copies
  // one to six runs of up to 40 cells from another page.
  switch (rng() % 4) {
    case 0: return random_page(rng);
    case 1: {
      Page b = a;
      for (Cell& c : b)
        if (c.ch == ' ' && rng() % 2) c.attr = static_cast<std::uint8_t>(rng() % 16);
      return b;
    }
    default: {
      Page b = a;
      Page other = random_page(rng);
      int fields = 1 + static_cast<int>(rng() % 6);
      for (int f = 0; f < fields; ++f) {
        int at = static_cast<int>(rng() % (screen_rows * screen_cols));
        int len = 1 + static_cast<int>(rng() % 40);
        // A run may go on into the next row and stops at the end of the page.
        for (int i = at; i < std::min(at + len, screen_rows * screen_cols); ++i) b[i] = other[i];
      }
      return b;
    }
  }
}

TEST(ScreenRenderer, RandomPagePairsLeaveTheTerminalShowingTheSecond) {
  std::mt19937 rng(5);
  for (int pair = 0; pair < 300; ++pair) {
    SCOPED_TRACE(pair);
    ScreenRenderer r;
    StrictTerminal term;
    r.take_cleared({});
    Page a = random_page(rng);
    Page b = changed_page(a, rng);
    term.feed(r.render(a, {}));
    ASSERT_EQ(term.difference(a), "");
    std::string out = r.render(b, {});
    term.feed(out);
    ASSERT_EQ(term.difference(b), "") << visible(out);
    ASSERT_EQ(term.faults(), std::vector<std::string>{}) << visible(out);
    // A second render of the same page shows that the renderer's own record matches it as well.
    EXPECT_EQ(r.render(b, {}), "");
  }
}

TEST(ScreenRenderer, ALongRunOfFramesKeepsTheTerminalEqualToThePage) {
  // The first size fits the page exactly, so erases to the line end are possible; the second has a
  // margin that must stay untouched.
  const TerminalSize sizes[] = {{25, 80}, {30, 100}};
  for (TerminalSize size : sizes) {
    SCOPED_TRACE(testing::Message() << size.cols << "x" << size.rows);
    std::mt19937 rng(9);
    ScreenRenderer r;
    StrictTerminal term(size.rows, size.cols);
    r.take_cleared(size);
    Page page = random_page(rng);
    for (int frame = 0; frame < 400; ++frame) {
      SCOPED_TRACE(frame);
      // True for frames 50, 147, 244 and 341. The renderer is told to forget the screen whenever
      // the terminal is scribbled over, since it cannot notice that by itself.
      if (frame % 97 == 50) {
        r.forget_screen();
        term.scribble(rng);
      }
      std::string out = r.render(page, size);
      term.feed(out);
      ASSERT_EQ(term.difference(page), "") << visible(out);
      ASSERT_EQ(term.faults(), std::vector<std::string>{}) << visible(out);
      if (size.cols > screen_cols) {
        // Scribbling also covers the margin, so this holds only if the clearing that follows uses
        // the terminal's own colours.
        ASSERT_EQ(term.at(1, size.cols).bg, -1) << "beside the page";
        ASSERT_EQ(term.at(size.rows, 1).bg, -1) << "below the page";
      }
      page = changed_page(page, rng);
    }
  }
}

TEST(ScreenRenderer, FramesAreWrappedWhenSynchronized) {
  ScreenRenderer r;
  r.take_cleared({});
  Page page{};
  // Gets the first full frame out of the way before the wrapping is switched on.
  r.render(page, {});
  r.set_synchronized(true);
  EXPECT_EQ(r.render(page, {}), "") << "an unchanged frame sends not even the wrapping";
  put(page, 2, 2, "Q", 0x0C);
  std::string out = r.render(page, {});
  EXPECT_TRUE(out.starts_with("\x1b[?2026h")) << visible(out);
  EXPECT_TRUE(out.ends_with("Q\x1b[?2026l")) << visible(out);
}

TEST_F(Drawn, SmallTerminalShowsTheMessageOnceAndTheWholePageWhenEnlarged) {
  put(page, 1, 1, "top", 0x0A);
  put(page, 25, 78, "end", 0x0A);
  frame();
  // The size is given as rows, columns, but the message says columns first. These frames go past
  // frame(), since term is no small terminal and would not show the page.
  EXPECT_EQ(visible(r.render(page, {24, 100})), "\\e[0m\\e[2J\\e[Hneeds at least 80x25, this terminal is 100x24");
  EXPECT_FALSE(r.shows_page());
  EXPECT_EQ(r.render(page, {24, 100}), "");
  // The shorter message has exactly 20 characters and fits the 20 columns.
  EXPECT_EQ(visible(r.render(page, {10, 20})), "\\e[0m\\e[2J\\e[Hneeds at least 80x25");
  // term saw none of the messages, so a new one takes its place; the whole page must come out
  // right without help from what was drawn earlier.
  StrictTerminal fresh;
  term = fresh;
  std::string whole = r.render(page, {25, 80});
  term.feed(whole);
  EXPECT_TRUE(whole.starts_with("\x1b[0m\x1b[2J")) << visible(whole);
  EXPECT_EQ(term.difference(page), "") << visible(whole);
  EXPECT_TRUE(r.shows_page());
  EXPECT_EQ(r.render(page, {25, 80}), "");
}

TEST_F(Drawn, ForgottenScreenIsClearedAndDrawnWhole) {
  put(page, 4, 4, "kept", 0x0E);
  frame();
  std::mt19937 rng(3);
  term.scribble(rng);
  r.forget_screen();
  std::string whole = frame();
  // The reset has to come before the erase, because scribble() left blink and a blue background in
  // force.
  EXPECT_TRUE(whole.starts_with("\x1b[0m\x1b[2J")) << visible(whole);
}

TEST(ScreenRenderer, FirstFrameOnAClearedTerminalPaintsThePageBlack) {
  ScreenRenderer r;
  StrictTerminal term;  // cleared: blanks on the terminal's own background
  r.take_cleared({});
  Page page{};
  put(page, 1, 5, "title", 0x0D);
  std::string first = r.render(page, {});
  term.feed(first);
  // The first text's colour and the black background are set in a single sequence before the
  // erase, so the erase itself paints the page black. The position leaves out row 1.
  EXPECT_EQ(visible(first), "\\e[0;95;40m\\e[2J\\e[;5Htitle");
  EXPECT_EQ(term.difference(page), "");
}

TEST(ScreenRenderer, PcColoursMapOntoAnsiNumbers) {
  // The PC's lowest bit is blue and ANSI's is red, so bits 0 and 2 change places and bit 3,
  // brightness, stays: 3 becomes 6 and 11 becomes 14.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(ansi_color(pc), expected[pc]) << "PC colour " << pc;
  // 0x8C is colour 12 with blink: 12 maps to 9, which is sent as 91, and the top bit adds the 5.
  EXPECT_EQ(sgr_for(0x8C), "0;91;40;5");
  EXPECT_EQ(sgr_for(0x01), "0;34;40");
}

}  // namespace
}  // namespace corvale
