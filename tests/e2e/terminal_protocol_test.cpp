// The program's queries to the terminal and the protocols it chooses from
// the answers: the progressive keyboard protocol, modifyOtherKeys, legacy
// keys, synchronized frames.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>

#include "screens.h"
#include "session.h"
#include "tests/test_support.h"

namespace corvale::e2e {
namespace {

TEST(TerminalProtocol, ProgressiveProtocolIsPushedWhereTheTerminalHasItAndPoppedAtTheEnd) {
  SessionOptions o;
  o.terminal.has_keyboard_protocol = true;
  o.keeps_terminal_open = true;
  Session s(o);
  start(s);
  // The stack must hold exactly one entry, 13, so a second push or other flags would fail here.
  ASSERT_TRUE(s.wait_for([&] { return s.screen().keyboard_flags_stack() == std::vector<int>{13}; }));
  EXPECT_EQ(s.screen().modify_other_keys(), 0);
  // 120 is the code of "x" and the modifier 3 is 1 plus 2 for Alt.
  s.send("\x1b[120;3u");  // Alt-X
  ASSERT_EQ(s.wait_exit(), 0);
  EXPECT_TRUE(s.screen().keyboard_flags_stack().empty());
  EXPECT_TRUE(same_line_settings(s.line_settings(), s.initial_line_settings()));
  s.wait_for_quiet(100ms);
  EXPECT_EQ(s.unread_input(), 0);
}

TEST(TerminalProtocol, ModifyOtherKeysWhereTheProtocolIsMissingAndResetAtTheEnd) {
  Session s;
  start(s);
  ASSERT_TRUE(s.wait_for([&] { return s.screen().modify_other_keys() == 2; }));
  EXPECT_TRUE(s.screen().keyboard_flags_stack().empty());
  // The same key in modifyOtherKeys form puts the modifier before the code: 27, then 3 for Alt,
  // then 120 for "x".
  s.send("\x1b[27;3;120~");  // Alt-X
  ASSERT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(s.screen().modify_other_keys(), 0);
}

TEST(TerminalProtocol, UnansweredQueriesFallBackAndDoNotDelayTheEnd) {
  SessionOptions o;
  o.answers_queries = false;
  Session s(o);
  start(s);
  // No reply will ever come, so the program has to settle on modifyOtherKeys by itself within two
  // seconds.
  ASSERT_TRUE(s.wait_for([&] { return s.screen().modify_other_keys() == 2; }, 2000ms));
  s.send(test::xterm_key::f6);
  ASSERT_TRUE(s.wait_for([&] { return value_after(s, 11, "Ocean intake water (F)") == "48.5"; }));
  // The clock starts before the signal is sent and is read once the exit status is in, so the
  // limit covers the whole shutdown.
  auto before = std::chrono::steady_clock::now();
  kill(s.pid(), SIGTERM);
  ASSERT_EQ(s.wait_exit(), 128 + SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 150ms) << "nothing is awaited from a silent terminal";
  EXPECT_TRUE(same_line_settings(s.line_settings(), s.initial_line_settings()));
}

TEST(TerminalProtocol, FramesAreSynchronizedOnlyWhereTheTerminalReportsTheMode) {
  for (bool has_mode : {true, false}) {
    SCOPED_TRACE(has_mode ? "mode reported" : "mode unknown");
    SessionOptions o;
    o.terminal.has_synchronized_output = has_mode;
    Session s(o);
    start(s);
    ASSERT_TRUE(s.wait_for_quiet(100ms));
    s.send(test::xterm_key::f6);
    ASSERT_TRUE(s.wait_for([&] { return value_after(s, 11, "Ocean intake water (F)") == "48.5"; }));
    // Comparing with has_mode checks both directions: at least one frame when the mode is
    // reported, none at all when it is not.
    EXPECT_EQ(s.screen().synchronized_frames() > 0, has_mode);
    // This also holds when no frame was ever begun; otherwise the last marker received must be the
    // closing one.
    EXPECT_FALSE(s.screen().is_in_synchronized_frame());
  }
}

}  // namespace
}  // namespace corvale::e2e
