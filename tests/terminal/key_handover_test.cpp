// Presses that arrive together are handed to the keyboard service one at a
// time: each is taken (its trap begins its action, it is queued or dropped,
// or it stays pending while its own action waits) before the next follows.
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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

TEST_F(Handover, TrappedPressHoldsTheNextUntilItsActionBegins) {
  keyboard.hand_over(f6);
  EXPECT_TRUE(keyboard.is_pending(6));
  EXPECT_FALSE(keyboard.can_take_next());
  keyboard.begin_action(6);
  EXPECT_TRUE(keyboard.can_take_next());
  EXPECT_EQ(wakes, 1);
  keyboard.end_action(6);
  EXPECT_EQ(wakes, 1) << "the end of the action wakes nobody";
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
