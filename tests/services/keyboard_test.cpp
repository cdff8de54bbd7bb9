/*
 * Checks how a Keyboard sorts presses between numbered traps, the keystroke queue and the
 * Ctrl-Break request. A press that matches an enabled trap only sets that trap's pending flag,
 * while other presses that yield a keystroke join the queue. due_trap() gives the lowest pending
 * trap that is not running, or 0, and the caller brackets the serving with begin_action() and
 * end_action(). The last test shares one keyboard between a pressing and a serving thread.
 */
#include "services/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "services/console.h"

namespace corvale {
namespace {

constexpr std::uint8_t alt = key_flag::alt;

KeyPress fkey(int n, std::uint8_t flags = 0) { return {scan::function_key(n), flags, 0}; }
KeyPress alt_key(std::uint8_t scan_code, std::uint8_t flags = alt) { return {scan_code, flags, 0}; }

// A keyboard armed like the program's: traps 15 to 24 defined as Alt with
// a key, every trap 1 to 10 and 15 to 24 enabled.
struct ArmedKeyboard : ::testing::Test {
  Keyboard kb;
  void SetUp() override {
    // Position decides the trap number: index 0 is trap 15, so Alt-H is 16, Alt-C is 18 and Alt-5
    // is 24. Reordering the list would break the tests that name traps 16 and 18.
    const std::uint8_t codes[] = {scan::digit_1, scan::key_h, scan::key_x, scan::key_c, scan::digit_2,
                                  scan::digit_3, scan::key_j, scan::key_r, scan::digit_4, scan::digit_5};
    for (int i = 0; i < 10; ++i)
      kb.define_key(15 + i, std::string{static_cast<char>(key_flag::alt), static_cast<char>(codes[i]),
                                        static_cast<char>(key_flag::locks)});
    for (int t = 1; t <= 10; ++t) kb.enable_key(t);
    for (int t = 15; t <= 24; ++t) kb.enable_key(t);
  }
};

TEST_F(ArmedKeyboard, AltDigitIsTrappedWhateverTheLocksButNotWithShiftOrCtrl) {
  struct Case {
    std::uint8_t flags;
    bool trapped;
  } cases[] = {
      {alt, true},
      {alt | key_flag::caps_lock, true},
      {alt | key_flag::num_lock | key_flag::scroll_lock | key_flag::insert, true},
      {alt | key_flag::left_shift, false},
      {alt | key_flag::right_shift, false},
      {alt | key_flag::ctrl, false},
      {0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << int(c.flags));
    // A new keyboard for each case, because a pending flag or queued keystroke left by one row
    // would decide the next row's result.
    Keyboard fresh;
    fresh.define_key(15, std::string{'\x08', '\x02', '\x70'});
    fresh.enable_key(15);
    fresh.press(alt_key(scan::digit_1, c.flags));
    EXPECT_EQ(fresh.due_trap(), c.trapped ? 15 : 0);
    EXPECT_EQ(fresh.has_keystroke(), !c.trapped);
  }
}

TEST_F(ArmedKeyboard, FunctionKeysAreTrappedWithAnyModifierAndNeverQueued) {
  kb.press(fkey(4, key_flag::left_shift));
  EXPECT_EQ(kb.due_trap(), 4);
  for (int n = 1; n <= 10; ++n) {
    kb.press(fkey(n, key_flag::ctrl));
    kb.press(fkey(n, alt));
  }
  EXPECT_FALSE(kb.has_keystroke());
}

TEST_F(ArmedKeyboard, RepeatedPressesMergeIntoOnePendingFlag) {
  kb.press(fkey(4));
  kb.press(fkey(4));
  kb.press(fkey(4));
  EXPECT_EQ(kb.due_trap(), 4);
  // Beginning the action clears the pending flag, so three presses cost one serving and nothing is
  // due after end_action().
  kb.begin_action(4);
  EXPECT_EQ(kb.due_trap(), 0);
  kb.end_action(4);
  EXPECT_EQ(kb.due_trap(), 0);
}

TEST_F(ArmedKeyboard, LowestDueTrapComesFirst) {
  kb.press(alt_key(46));  // Alt-C, trap 18
  // Pressed after Alt-C yet served before it: the trap number sets the order, not the time of the
  // press.
  kb.press(fkey(2));
  EXPECT_EQ(kb.due_trap(), 2);
}

TEST_F(ArmedKeyboard, PressOfARunningTrapSetsPendingAndIsDueAfterItEnds) {
  kb.press(alt_key(35));  // Alt-H
  kb.begin_action(16);
  kb.press(alt_key(35));
  EXPECT_TRUE(kb.is_pending(16));
  EXPECT_EQ(kb.due_trap(), 0);
  EXPECT_FALSE(kb.has_keystroke());  // taken by the running trap
  kb.end_action(16);
  EXPECT_EQ(kb.due_trap(), 16);
}

TEST(Keyboard, UnwatchedTrapsLetPressesThroughToTheQueue) {
  Keyboard kb;
  kb.define_key(15, std::string{'\x08', '\x02', '\x70'});  // defined, not enabled
  kb.press(alt_key(scan::digit_1));
  kb.press(fkey(1));
  EXPECT_EQ(kb.due_trap(), 0);
  // A press without a character is queued as a zero byte and its scan code. The length argument is
  // needed because a plain literal would stop at that zero.
  EXPECT_EQ(kb.take_keystroke(), std::string("\0\x02", 2));
  EXPECT_EQ(kb.take_keystroke(), std::string("\0\x3B", 2));
}

TEST(Keyboard, PollKeyResults) {
  Keyboard kb;
  EXPECT_EQ(kb.take_keystroke(), "");
  kb.press({scan::key_a, 0, 'a'});
  kb.press({scan::key_a, alt, 0});              // Alt-A, not trapped
  kb.press({scan::left_shift, 0, 0});    // Shift alone produces nothing
  EXPECT_EQ(kb.take_keystroke(), "a");
  EXPECT_EQ(kb.take_keystroke(), std::string("\0\x1E", 2));
  EXPECT_EQ(kb.take_keystroke(), "");
}

TEST(Keyboard, QueueHoldsFifteenKeystrokesAndDropsTheSixteenth) {
  Keyboard kb;
  // One scan code with sixteen different characters, 'a' to 'p', so the result shows both the
  // order and which press was lost: the last one, 'p'.
  for (int i = 0; i < 16; ++i) kb.press({scan::key_a, 0, static_cast<std::uint8_t>('a' + i)});
  std::string got;
  while (kb.has_keystroke()) got += kb.take_keystroke();
  EXPECT_EQ(got, "abcdefghijklmno");
}

TEST(Keyboard, CtrlBreakIsARequestNeverAKeystroke) {
  Keyboard kb;
  kb.press({scan::scroll_lock, key_flag::ctrl | key_flag::alt, 0});  // not Ctrl alone
  EXPECT_FALSE(kb.ctrl_break_requested());
  kb.press({scan::scroll_lock, key_flag::ctrl | key_flag::num_lock, 0});
  EXPECT_TRUE(kb.ctrl_break_requested());
  EXPECT_FALSE(kb.has_keystroke());
}

TEST(Keyboard, DefineKeyStoresShiftAsBothShiftsAndDefaultsToIgnoringScrollLock) {
  Keyboard kb;
  kb.define_key(20, std::string{'\x01', '\x1E'});  // right Shift + A, two bytes
  kb.enable_key(20);
  // The definition names the right Shift and the press holds the left one, so a match proves that
  // either will do.
  kb.press({scan::key_a, key_flag::left_shift | key_flag::scroll_lock, 'A'});
  EXPECT_EQ(kb.due_trap(), 20);
  kb.press({scan::key_a, key_flag::left_shift | key_flag::caps_lock, 'A'});  // Caps Lock not ignored
  EXPECT_TRUE(kb.has_keystroke());
}

TEST(Keyboard, InvalidArgumentsAreIllegalFunctionCallFailures) {
  Keyboard kb;
  EXPECT_THROW(kb.set_key_handler(0, nullptr), Failure);
  // 0 and 32 lie just outside the valid trap numbers, 1 to 31.
  EXPECT_THROW(kb.set_key_handler(32, nullptr), Failure);
  EXPECT_THROW(kb.enable_key(32), Failure);
  EXPECT_THROW(kb.define_key(15, "\x08"), Failure);
  EXPECT_THROW(kb.define_key(15, std::string("\x08\x02\x70\x00", 4)), Failure);
  // The string is well formed here, so the failure comes from the trap number: definable keys
  // start at 15.
  EXPECT_THROW(kb.define_key(14, "\x08\x02\x70"), Failure);
}

// A trap being served stays watched throughout, so presses made meanwhile
// by the intake thread never fall through to the queue.
TEST(Keyboard, PressesDuringServingFromAnotherThreadStayWithTheTrap) {
  Keyboard kb;
  kb.enable_key(2);
  std::thread intake([&] {
    for (int i = 0; i < 50000; ++i) kb.press(fkey(2));
  });
  long served = 0;
  while (served < 2000) {
    if (int t = kb.due_trap()) {
      kb.begin_action(t);
      kb.end_action(t);
      ++served;
    }
    // Presses merge while the trap is pending, so 50000 of them may give fewer than 2000 servings.
    // Without this exit the loop could wait for ever once the intake thread has finished.
    if (kb.event_count() >= 50000) break;
  }
  intake.join();
  EXPECT_FALSE(kb.has_keystroke());
  // The loop may stop with a press still pending, so neither outcome is fixed. As no action is
  // running by now, pending and due must agree.
  EXPECT_EQ(kb.is_pending(2), kb.due_trap() == 2);
}

}  // namespace
}  // namespace corvale
