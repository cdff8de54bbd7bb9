// The renderer's output read back through a real terminal emulator: the
// PC colours as the terminal shows them, and minimal updates that leave
// the emulator's screen equal to the page.
#include "services/terminal/screen_renderer.h"

#include <gtest/gtest.h>

#include <random>

#include "vt_screen.h"

namespace corvale::e2e {
namespace {

Page page_with(std::string_view text, std::uint8_t attr, int row = 1, int col = 1) {
  Page p{};
  for (std::size_t i = 0; i < text.size(); ++i) p[cell_index(row, col + static_cast<int>(i))] = Cell{text[i], attr};
  return p;
}

TEST(RendererColors, ProgramColoursAppearAsThePcShowsThem) {
  const struct {
    int color;
    std::uint8_t attr;
    const char* appearance;
    int ansi_index;
    Rgb rgb;  // in the emulator's standard palette
    bool is_blinking;
  } cases[] = {
      {7, 0x07, "light grey", 7, {224, 224, 224}, false},
      {10, 0x0A, "light green", 10, {64, 255, 64}, false},
      {12, 0x0C, "light red", 9, {255, 64, 64}, false},
      {13, 0x0D, "light magenta", 13, {255, 64, 255}, false},
      {14, 0x0E, "yellow", 11, {255, 255, 64}, false},
      {28, 0x8C, "light red, blinking", 9, {255, 64, 64}, true},
      {1, 0x01, "blue", 4, {0, 0, 224}, false},
      {4, 0x04, "red", 1, {224, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.appearance);
    VtScreen vt(25, 80);
    ScreenRenderer r;
    r.take_cleared({});
    vt.feed(r.render(page_with("X", c.attr, 3, 7), {}));
    CellView cell = vt.cell(3, 7);
    EXPECT_EQ(cell.ch, U'X');
    EXPECT_EQ(cell.fg_index, c.ansi_index);
    EXPECT_EQ(cell.fg, c.rgb);
    EXPECT_EQ(cell.is_blinking, c.is_blinking);
    EXPECT_FALSE(cell.is_bold);
    EXPECT_EQ(cell.bg_index, 0) << "black background";
  }
}

// Random pages, each drawn over the last: the emulator's screen must equal
// the page after every frame, whatever runs and colours changed.
TEST(RendererColors, MinimalUpdatesKeepTheEmulatorEqualToThePage) {
  std::mt19937 rng(7);
  VtScreen vt(25, 80);
  ScreenRenderer r;
  r.take_cleared({});
  Page page{};
  const std::uint8_t attrs[] = {0x07, 0x0A, 0x0C, 0x8C, 0x0E, 0x0D, 0x1F};
  for (int frame = 0; frame < 200; ++frame) {
    int changes = std::uniform_int_distribution<int>(0, 40)(rng);
    for (int i = 0; i < changes; ++i) {
      int at = std::uniform_int_distribution<int>(0, screen_rows * screen_cols - 1)(rng);
      char ch = static_cast<char>(std::uniform_int_distribution<int>(0x20, 0x7E)(rng));
      page[at] = Cell{ch, attrs[std::uniform_int_distribution<int>(0, 6)(rng)]};
    }
    vt.feed(r.render(page, {}));
    for (int row = 1; row <= screen_rows; ++row) {
      for (int col = 1; col <= screen_cols; ++col) {
        const Cell& want = page[cell_index(row, col)];
        CellView got = vt.cell(row, col);
        ASSERT_EQ(got.ch, static_cast<char32_t>(want.ch)) << "frame " << frame << " at " << row << "," << col;
        if (want.ch != ' ' || (want.attr & 0x80)) {  // a blank that does not blink shows no foreground
          ASSERT_EQ(got.fg_index, ansi_color(want.attr & 0x0F)) << "frame " << frame << " at " << row << "," << col;
        }
        ASSERT_EQ(got.is_blinking, (want.attr & 0x80) != 0) << "frame " << frame << " at " << row << "," << col;
        ASSERT_EQ(got.bg_index, 0);
      }
    }
  }
}

}  // namespace
}  // namespace corvale::e2e
