// Presses that arrive together are handed to the keyboard service one at a
// time: the program has done with each (the actions it led to have ended,
// or the program waits for input) before the next follows.
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "fake_device.h"
#include "services/keyboard.h"
#include "services/terminal/held_presses.h"
#include "services/terminal/terminal.h"
#include "tests/test_support.h"

namespace corvale {
namespace {

using namespace std::chrono_literals;

constexpr KeyPress f6{scan::function_key(6), 0, 0};
constexpr KeyPress letter_a{scan::key_a, 0, 'a'};
constexpr KeyPress ctrl_break{scan::scroll_lock, key_flag::ctrl, 0};
constexpr std::string_view f6_bytes = test::xterm_key::f6;

struct Handover : ::testing::Test {
  Keyboard keyboard;
  int wakes = 0;
  void SetUp() override {
    keyboard.set_taken_waker([this] { ++wakes; });
    keyboard.enable_key(6);
  }
};

// The program has done with a press once no trap is due and either no
// action runs or it waits for input; only then does the next press of a
// burst follow, so that it is never served inside the action before it.
// Each step is followed by whether the next press may follow; each time the
// program lets it follow, the intake is woken.
TEST_F(Handover, NextPressFollowsOnceTheActionsItLedToHaveEnded) {
  enum class Op { hand_over, begin, end, wait };
  struct Step {
    Op op;
    int trap;  // the key handed over (0: the letter a), or the trap
    bool can_take_next;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a step key: its action's end, not its start",
       {{Op::hand_over, 9, false}, {Op::begin, 9, false}, {Op::end, 9, true}}},
      {"a key served inside a running action: the outer action's end",
       {{Op::begin, 9, true}, {Op::hand_over, 10, false}, {Op::begin, 10, false}, {Op::end, 10, false},
        {Op::end, 9, true}}},
      {"a page waiting for a keystroke, then the keystroke it reads: the page's end",
       {{Op::hand_over, 6, false}, {Op::begin, 6, false}, {Op::wait, 0, true}, {Op::hand_over, 0, false},
        {Op::end, 6, true}}},
      {"a page asked for while it is shown: shown again before the next",
       {{Op::hand_over, 6, false}, {Op::begin, 6, false}, {Op::wait, 0, true}, {Op::hand_over, 6, false},
        {Op::wait, 0, true}, {Op::hand_over, 0, false}, {Op::end, 6, false}, {Op::begin, 6, false},
        {Op::wait, 0, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keyboard kb;
    int woken = 0;
    kb.set_taken_waker([&] { ++woken; });
    for (int trap = 1; trap <= 10; ++trap) kb.enable_key(trap);
    int expected_wakes = 0;
    bool could_take = true;
    for (std::size_t n = 0; n < c.steps.size(); ++n) {
      const Step& step = c.steps[n];
      switch (step.op) {
        case Op::hand_over: kb.hand_over(step.trap ? KeyPress{scan::function_key(step.trap), 0, 0} : letter_a); break;
        case Op::begin: kb.begin_action(step.trap); break;
        case Op::end: kb.end_action(step.trap); break;
        case Op::wait: kb.wait_for_event(kb.event_count() - 1); break;  // returns at once
      }
      if (step.op != Op::hand_over && !could_take && step.can_take_next) ++expected_wakes;
      could_take = step.can_take_next;
      EXPECT_EQ(kb.can_take_next(), step.can_take_next) << "step " << n;
      EXPECT_EQ(woken, expected_wakes) << "step " << n;
    }
  }
}

TEST_F(Handover, QueuedDroppedAndBreakPressesAreTakenAtOnce) {
  for (int n = 0; n < keystroke_queue_size + 1; ++n) {
    keyboard.hand_over(letter_a);  // the last finds the queue full
    EXPECT_TRUE(keyboard.can_take_next()) << n;
  }
  keyboard.hand_over(ctrl_break);
  EXPECT_TRUE(keyboard.can_take_next());
  EXPECT_TRUE(keyboard.ctrl_break_requested());
  EXPECT_EQ(wakes, 0);
}

// A press of a key whose action runs and waits (a help page asked for
// again while it is shown) can only be served after the wait; the program's
// wait lets the next press follow, and the press stays pending.
TEST_F(Handover, PressOfARunningTrapIsTakenWhenTheProgramWaits) {
  keyboard.begin_action(6);
  keyboard.hand_over(f6);
  EXPECT_FALSE(keyboard.can_take_next());
  keyboard.wait_for_event(keyboard.event_count() - 1);  // returns at once
  EXPECT_TRUE(keyboard.can_take_next());
  EXPECT_TRUE(keyboard.is_pending(6));
  EXPECT_EQ(wakes, 1);
}

TEST_F(Handover, DuePressIsNotTakenByAWait) {
  keyboard.hand_over(f6);
  keyboard.wait_for_event(keyboard.event_count() - 1);
  EXPECT_FALSE(keyboard.can_take_next()) << "a due trap is served, not merged";
}

TEST(HeldPresses, KeepsArrivalOrderAndDropsPastItsCapacity) {
  Keyboard keyboard;
  HeldPresses held;
  for (char c : std::string("abc")) ASSERT_TRUE(held.hold({scan::key_a, 0, static_cast<std::uint8_t>(c)}));
  for (std::size_t n = 3; n < HeldPresses::capacity; ++n) ASSERT_TRUE(held.hold(letter_a));
  EXPECT_FALSE(held.hold(f6)) << "full: dropped";
  EXPECT_EQ(held.size(), HeldPresses::capacity);
  held.hand_over(keyboard);
  EXPECT_EQ(held.size(), 0u) << "queued (or dropped by the full queue) one after another";
  for (std::string_view c : {"a", "b", "c"}) EXPECT_EQ(keyboard.take_keystroke(), c);
}

// The back end on a fake terminal, with a program thread stand-in that
// serves trap 6 whenever it is due.
struct TerminalHandover : ::testing::Test {
  FakeDevice device;
  Keyboard keyboard;
  std::atomic<int> served{0};
  std::atomic<bool> is_serving{false};
  std::atomic<bool> is_done{false};
  std::thread program;

  void start_serving() {
    is_serving = true;
    program = std::thread([this] {
      while (!is_done) {
        std::uint64_t seen = keyboard.event_count();
        if (int trap = keyboard.due_trap()) {
          keyboard.begin_action(trap);
          ++served;
          keyboard.end_action(trap);
        } else if (!is_done) {
          keyboard.wait_for_event(seen);
        }
      }
    });
  }
  void TearDown() override {
    is_done = true;
    keyboard.post_event();
    if (program.joinable()) program.join();
  }
  bool wait_until(const std::function<bool()>& condition) {
    for (auto end = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < end;) {
      if (condition()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return condition();
  }
};

TEST_F(TerminalHandover, EveryPressOfOneReadIsServed) {
  keyboard.enable_key(6);
  Terminal t(device, KeyDialect::general);
  t.start_input(keyboard);
  start_serving();
  std::string burst;
  for (int n = 0; n < 100; ++n) burst += f6_bytes;
  device.type(burst);
  EXPECT_TRUE(wait_until([&] { return served == 100; })) << served;
  t.restore();
}

// Nothing serves the keys: they stay held, yet Ctrl-C and a signal from
// outside act at once.
TEST_F(TerminalHandover, CtrlCAndSignalsAreNotHeldBehindWaitingKeys) {
  keyboard.enable_key(6);
  Terminal t(device, KeyDialect::general);
  t.start_input(keyboard);
  device.type(std::string(f6_bytes) + std::string(f6_bytes) + std::string(f6_bytes) + "\x03");
  EXPECT_TRUE(wait_until([&] { return keyboard.ctrl_break_requested(); }));
  EXPECT_TRUE(keyboard.is_pending(6));
  EXPECT_FALSE(keyboard.can_take_next()) << "the other presses still wait";
  device.send_signal(SIGTERM);
  EXPECT_TRUE(device.wait_for_entry("end 143"));
}

}  // namespace
}  // namespace corvale
