// The program on a real pseudo-terminal: what waits unread when it puts the
// line settings back.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>

#include "screens.h"
#include "session.h"

namespace corvale::e2e {
namespace {

// Late replies and keys typed while the program ends are meant for it, not
// for the shell that reads the terminal next: the restore drops them. The
// input is made to wait unread before the end begins: the program is
// stopped while it arrives, and the end signal is queued before the
// program continues, so its reader takes the signal first. A terminal that
// never answered is not waited for at the end, so nothing reads the input
// between the signal and the restore.
TEST(LineRestore, InputWaitingUnreadWhenTheLineIsRestoredNeverReachesTheShell) {
  SessionOptions o;
  o.answers_queries = false;
  o.keeps_terminal_open = true;
  Session s(o);
  start(s);
  ASSERT_TRUE(s.wait_for([&] { return s.screen().modify_other_keys() == 2; }))
      << "the time for an answer has run out: nothing is awaited any more";
  ASSERT_EQ(kill(s.pid(), SIGSTOP), 0);
  int raw = 0;
  ASSERT_EQ(waitpid(s.pid(), &raw, WUNTRACED), s.pid());
  ASSERT_TRUE(WIFSTOPPED(raw));
  const std::string late = "\x1b[?62cecho typed while it ended\r";
  s.send(late);
  ASSERT_TRUE(s.wait_for([&] { return s.unread_input() == static_cast<int>(late.size()); }))
      << "unread: " << s.unread_input();
  ASSERT_EQ(kill(s.pid(), SIGTERM), 0);
  ASSERT_EQ(kill(s.pid(), SIGCONT), 0);
  EXPECT_EQ(s.wait_exit(), 128 + SIGTERM);
  EXPECT_TRUE(same_line_settings(s.line_settings(), s.initial_line_settings()));
  EXPECT_EQ(s.unread_input(), 0) << "input left for the shell";
}

}  // namespace
}  // namespace corvale::e2e
