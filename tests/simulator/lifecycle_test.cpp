/*
 * Checks how a run ends and how due keys are served. `run` hands a body to `run_guarded`, which
 * turns an exit, a failure or a Ctrl-Break into a status; a failure goes first to the error
 * target, if one is set. The console outlives the run, so the tests read the final page and trap
 * states afterwards. The key tests bind an action, enable its trap, press the key and then poll,
 * since an action starts only at a polling point.
 */
#include "simulator/lifecycle.h"

#include <gtest/gtest.h>

#include <string>
#include "tests/test_support.h"

namespace corvale {
namespace {

std::string text_at(const Console& c, int row, int col, int len) { return test::text_at(c.screen.visible(), row, col, len); }

KeyPress fkey(int n) { return {scan::function_key(n), 0, 0}; }

// `console` must stay declared before `p`, which is built from it. Only the console is started
// here: no key commands are armed and the plant inputs are not loaded, so tests bind their own
// actions and can rely on `circ_gpm` being 0.
struct Headless : ::testing::Test {
  Console console;
  Program p{console};
  void SetUp() override {
    console.start_console();
    p.version_text = std::string(program_version);
  }
  // Runs `body` as the program's top level does: failures are routed to the
  // error path, and the end of the run gives the exit status.
  int run(std::function<void()> body) { return run_guarded(p, std::move(body)); }
};

TEST_F(Headless, ExitProgramWritesTheExitLineAndEndsWithStatusZero) {
  // A colour other than the exit line's, so the attribute check below shows that the exit line
  // selects its own.
  console.set_color(13);
  EXPECT_EQ(run([&] { exit_program(p); }), 0);
  EXPECT_EQ(text_at(console, 25, 1, 14), "Program ended.");
  EXPECT_EQ(text_at(console, 25, 56, 24), "CORVALE simulator4-28-94");
  EXPECT_EQ(console.screen.visible()[cell_index(25, 1)].attr, 0x0A);
  EXPECT_EQ(text_at(console, 25, 15, 41), std::string(41, ' '));
}

TEST_F(Headless, FailureGoesToTheErrorPathWhichReportsAndExits) {
  console.set_error_target([&] { report_compute_failure(p); });
  bool later_step_ran = false;
  EXPECT_EQ(run([&] {
              Single x;
              x = Extended(1) / Extended(p.plant.circ_gpm);  // 0 at this point
              later_step_ran = true;
            }),
            1);
  EXPECT_FALSE(later_step_ran);
  EXPECT_TRUE(console.is_handling_failure());
  EXPECT_EQ(text_at(console, 24, 1, 18), "Unable to compute!");
  EXPECT_EQ(text_at(console, 24, 19, 10), std::string(10, ' '));
  EXPECT_EQ(text_at(console, 25, 1, 14), "Program ended.");
  EXPECT_EQ(console.screen.at(1, 1).ch, ' ') << "nothing scrolled";
}

TEST_F(Headless, InvalidConsoleArgumentIsRoutedLikeAnArithmeticFailure) {
  console.set_error_target([&] { report_compute_failure(p); });
  run([&] { console.locate(26, 1); });
  EXPECT_EQ(text_at(console, 24, 1, 18), "Unable to compute!");
}

TEST_F(Headless, FailureWithoutErrorTargetEndsWithTheFailureLine) {
  console.locate(10, 30);
  // Colour 40 is out of range. With no target set, the run ends with a failure line that starts on
  // a new row, 11, because the cursor was left in the middle of row 10. `exit_program` does not
  // run, so row 25 stays blank.
  EXPECT_EQ(run([&] { console.set_color(40); }), 1);
  EXPECT_EQ(text_at(console, 11, 1, 30), "Failure 5 in set_color        ");
  EXPECT_EQ(text_at(console, 25, 1, 14), std::string(14, ' '));
}

TEST_F(Headless, FailureInsideTheErrorPathIsNotRoutedAgain) {
  int reports = 0;
  console.set_error_target([&] {
    ++reports;
    // Marks the failure as being handled, so the 0 / 0 below ends the run with a failure line.
    // Without the mark it would be routed to this same target again.
    console.set_handling_failure();
    Single x;
    x = Extended(p.plant.circ_gpm) / Extended(p.plant.circ_gpm);  // 0 / 0
  });
  run([&] { console.locate(0, 0); });
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(text_at(console, 2, 1, 31), "Failure 12 in invalid operation") << "0 / 0 is an invalid operation";
}

TEST_F(Headless, FailureAbandonsNestedActionsAndLeavesThemRunning) {
  console.set_error_target([&] { report_compute_failure(p); });
  console.set_key_handler(3, [&] {
    console.poll_traps();
    Single x;
    // An Extended holds 1e39, but a single ends near 3.4e38, so the failure arises at the
    // assignment.
    x = Extended(1e39);
  });
  console.enable_key(3);
  console.keyboard.press(fkey(3));
  run([&] { console.poll_traps(); });
  // The action was abandoned and never returned, so nothing cleared its running mark.
  EXPECT_TRUE(console.keyboard.is_running(3));
  EXPECT_EQ(text_at(console, 24, 1, 18), "Unable to compute!");
}

TEST_F(Headless, KeyDueTogetherWithResetIsServedFirstAndStepsFromTheResetValue) {
  // Stand-ins for the power step (trap 2) and the design reset (trap 18).
  PlantState& s = p.plant;
  s.power_level = 0.5f;
  console.set_key_handler(2, [&] {
    console.poll_traps();
    s.power_level = s.power_level + 0.001f;
  });
  console.define_key(18, std::string{'\x08', '\x2E', '\x70'});
  console.set_key_handler(18, [&] {
    console.poll_traps();
    s.power_level = 1.0f;
  });
  console.enable_key(2);
  console.enable_key(18);
  console.keyboard.press(KeyPress{scan::key_c, key_flag::alt, 0});
  console.keyboard.press(fkey(2));
  // Trap 2 starts here, and its own first poll serves trap 18, which sets 1.0 before 0.001 is
  // added. In the other order F2 would run inside the reset, and its step from 0.5 to 0.501 would
  // be overwritten, leaving 1.0.
  console.poll_traps();
  EXPECT_EQ(s.power_level.value(), 1.001f);
  EXPECT_EQ(single_bits(s.power_level), 0x3f8020c5u);
}

TEST_F(Headless, AtMostOneActionStartsPerPollingPoint) {
  int f1 = 0, f5 = 0;
  console.set_key_handler(1, [&] { ++f1; });
  console.set_key_handler(5, [&] { ++f5; });
  console.enable_key(1);
  console.enable_key(5);
  console.keyboard.press(fkey(5));
  console.keyboard.press(fkey(1));
  // Both are due, and the lower trap number wins although F5 was pressed first. F5 stays pending
  // for the next poll.
  console.poll_traps();
  EXPECT_EQ(f1, 1);
  EXPECT_EQ(f5, 0);
  console.poll_traps();
  EXPECT_EQ(f5, 1);
}

// A trap is not started again while its action runs, but a press then is remembered once. The five
// presses inside the loop therefore leave one pending run: `runs` is 1 after the first poll, 2
// after the next, and stays 2.
TEST_F(Headless, KeyHeldDuringItsOwnActionRunsItOnceMore) {
  int runs = 0;
  console.set_key_handler(4, [&] {
    ++runs;
    for (int i = 0; i < 5; ++i) {
      console.keyboard.press(fkey(4));  // auto-repeat while the action runs
      console.poll_traps();
    }
  });
  console.enable_key(4);
  console.keyboard.press(fkey(4));
  console.poll_traps();
  EXPECT_EQ(runs, 1);
  console.keyboard.press(fkey(9));  // untrapped: does not disturb
  // The pending press survives the change of action. The new action presses nothing, so the count
  // can settle.
  console.set_key_handler(4, [&] { ++runs; });
  console.poll_traps();
  EXPECT_EQ(runs, 2);
  console.poll_traps();
  EXPECT_EQ(runs, 2);
}

TEST_F(Headless, CtrlBreakEndsAtTheNextWriteWithoutTheExitLineAndEmptiesTheQueue) {
  console.keyboard.press({scan::key_a, 0, 'a'});
  console.keyboard.press({scan::scroll_lock, key_flag::ctrl, 0});
  console.locate(5, 1);
  bool wrote = false;
  EXPECT_EQ(run([&] {
              console.poll_traps();
              console.locate(6, 1);  // no write yet: the run goes on
              // Ctrl-Break takes effect at this write, before the character reaches the screen;
              // the poll and the placement above do not trigger it.
              console.write_text("x");
              wrote = true;
            }),
            0);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(console.screen.at(6, 1).ch, ' ');
  EXPECT_FALSE(console.keyboard.has_keystroke());
  EXPECT_EQ(text_at(console, 25, 1, 14), std::string(14, ' '));
}

TEST_F(Headless, CtrlBreakDuringAWaitActsOnlyWhenAKeystrokeArrives) {
  console.keyboard.press({scan::scroll_lock, key_flag::ctrl, 0});
  // The break is already noted, but with no keystroke waiting the poll just returns empty. The
  // space makes the next poll end the run, seen here as a bare `RunEnd` because no `run` surrounds
  // it.
  EXPECT_EQ(console.poll_key(), "");
  console.keyboard.press({scan::space, 0, ' '});
  EXPECT_THROW(console.poll_key(), RunEnd);
}

// A port that keeps what the end of the run asked of the terminal.
struct EndRecorder final : TerminalPort {
  void present(const Page&) override {}
  void wait_for_input(Keyboard&, std::uint64_t) override {}
  void finish(const Page& last, bool blank_screen) override {
    is_finished = true;
    was_blanked = blank_screen;
    last_page = last;
  }
  // Tells a `finish` that asked for no blanking apart from one that was never called, as
  // `was_blanked` is false in both.
  bool is_finished = false;
  bool was_blanked = false;
  Page last_page{};
};

// How each end leaves the terminal: only a failure is status 1, and only an
// end that is no failure blanks the screen after a help page changed the
// display mode.
TEST(RunEnd, StatusAndBlankingFollowTheWayTheRunEnds) {
  enum class Ending { exit_key, failure, uncaught_failure, ctrl_break };
  struct Case {
    const char* name;
    Ending ending;
    bool after_help_page;
    int status;
    bool is_blanked;
  };
  const Case cases[] = {
      {"Alt-X", Ending::exit_key, false, 0, false},
      {"Alt-X after a help page", Ending::exit_key, true, 0, true},
      {"failure", Ending::failure, false, 1, false},
      {"failure after a help page", Ending::failure, true, 1, false},
      {"failure with no target", Ending::uncaught_failure, true, 1, false},
      {"Ctrl-Break", Ending::ctrl_break, false, 0, false},
      {"Ctrl-Break after a help page", Ending::ctrl_break, true, 0, true},
  };
  // Each case gets its own port, console and program, so a changed display mode or a failure mark
  // cannot carry over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndRecorder port;
    Console console(&port);
    Program p{console};
    console.start_console();
    p.version_text = std::string(program_version);
    if (c.after_help_page) {
      console.select_screen(0, 0, 2, 2);  // as a help page does, then back to page 0
      console.select_screen(0, 0, 0, 0);
    }
    // The exit and Ctrl-Break cases have a target too, so their status of 0 also shows that these
    // endings are not routed as failures.
    if (c.ending != Ending::uncaught_failure) console.set_error_target([&] { report_compute_failure(p); });
    int status = run_guarded(p, [&] {
      switch (c.ending) {
        // `exit_program` ends the run from inside the call, so control does not fall through into
        // the failure case.
        case Ending::exit_key: exit_program(p);
        case Ending::failure:
        case Ending::uncaught_failure: {
          Single x;
          x = Extended(1e39);  // overflows a single
          break;
        }
        case Ending::ctrl_break:
          console.keyboard.press({scan::scroll_lock, key_flag::ctrl, 0});
          console.write_text("x");
          break;
      }
    });
    EXPECT_EQ(status, c.status);
    ASSERT_TRUE(port.is_finished);
    EXPECT_EQ(port.was_blanked, c.is_blanked);
    if (c.ending == Ending::failure) {
      std::string row_24;
      for (int col = 1; col <= 18; ++col) row_24 += port.last_page[cell_index(24, col)].ch;
      EXPECT_EQ(row_24, "Unable to compute!") << "the report is on the page the terminal keeps";
    }
  }
}

}  // namespace
}  // namespace corvale
