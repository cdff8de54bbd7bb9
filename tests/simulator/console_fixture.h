// A headless program for the console tests: a Console without a terminal,
// the program's start-up run by hand, screens read back as text, and key
// presses injected at chosen polling points.
//
// Injection works through trap 31 (F12), which the program leaves unused:
// its action keeps pressing F12 again, so it is due at every polling point
// where no lower trap is due, and there it tests the next stage of a
// script. A stage's presses are served from the following polling point on,
// after the step that the probe interrupted.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/key_commands.h"
#include "simulator/lifecycle.h"
#include "simulator/program.h"
#include "model/plant_state.h"
#include "tests/simulator/golden_screens.h"
#include "tests/test_support.h"

namespace corvale::headless {

using golden::blank_page_text;
using golden::design_colors;
using golden::design_screen;
using golden::padded;
using test::page_text;
using test::text_at;

inline KeyPress fkey(int n) { return {scan::function_key(n), 0, 0}; }
inline KeyPress alt_key(std::uint8_t scan_code) { return {scan_code, key_flag::alt, 0}; }
inline constexpr KeyPress space_key{scan::space, 0, ' '};

// Scan codes of the Alt keys.
namespace alt {
using namespace scan;
inline constexpr std::uint8_t r = key_r, h = key_h, j = key_j, x = key_x, c = key_c;
}  // namespace alt

// The colours of a page, one character per cell: the foreground as a hex
// digit, or '*' for a blinking cell (the program blinks only light red).
inline std::string page_colors(const Page& page) {
  std::string s;
  for (int r = 1; r <= screen_rows; ++r) {
    for (int c = 1; c <= screen_cols; ++c) {
      std::uint8_t a = page[cell_index(r, c)].attr;
      s += (a & 0x80) ? '*' : "0123456789ABCDEF"[a & 0x0F];
    }
    s += '\n';
  }
  return s;
}

struct Stage {
  std::function<bool()> when;  // tested at each polling point until it holds
  std::function<void()> then;  // the presses to make there
};

struct ConsoleTest : ::testing::Test {
  Console console;
  Program p{console};
  long polling_points = 0;  // seen by the probe

  // Start-up as the program runs it, without entering the main loop.
  void start_up() {
    console.start_console();
    p.version_text = std::string(program_version);
    reset_design_parameters(p.plant, p.plant_data, p.host);
    load_curve_constants(p.plant, p.plant_data, p.host);
    arm_key_commands(p);
  }

  // Runs `body` as the program's top level: failures go to the error path,
  // and the end of the run gives the exit status.
  int run(std::function<void()> body) { return run_guarded(p, body); }
  void passes(int n) {
    for (int i = 0; i < n; ++i) run_pass(p);
  }

  // Plays `stages` in order at the polling points from now on. A script
  // that stalls (its next stage never holds) fails the test rather than
  // spinning for ever in a help page's wait.
  void script(std::vector<Stage> stages) {
    stages_ = std::move(stages);
    next_stage_ = 0;
    console.set_key_handler(probe_trap, [this] {
      if (++polling_points > stall_limit) throw std::runtime_error("script stalled");
      if (next_stage_ < stages_.size() && stages_[next_stage_].when()) stages_[next_stage_++].then();
      if (next_stage_ < stages_.size()) console.keyboard.press(probe_key);
    });
    console.enable_key(probe_trap);
    console.keyboard.press(probe_key);
  }
  bool script_done() const { return next_stage_ == stages_.size(); }

  // Counts the polling points of `body` (none of which may serve a key).
  long count_polling_points(const std::function<void()>& body) {
    polling_points = 0;
    console.set_key_handler(probe_trap, [this] {
      ++polling_points;
      console.keyboard.press(probe_key);
    });
    console.enable_key(probe_trap);
    console.keyboard.press(probe_key);
    body();
    console.keyboard.disable_key(probe_trap);
    return polling_points;
  }

  Page& page(int n) { return console.screen.pages[n]; }

 private:
  static constexpr int probe_trap = 31;
  static constexpr KeyPress probe_key{scan::f12, 0, 0};
  static constexpr long stall_limit = 1'000'000;
  std::vector<Stage> stages_;
  std::size_t next_stage_ = 0;
};

}  // namespace corvale::headless
