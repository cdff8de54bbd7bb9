// Keys that reach the program together act exactly as the same keys typed
// one at a time also when a key stops at its limit and the machine is busy.
// The busy processes would slow every test beside them, so this suite is a
// program of its own that runs alone.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens.h"
#include "session.h"
#include "tests/test_support.h"

namespace corvale::e2e {
namespace {

using test::xterm_key::alt_2, test::xterm_key::alt_3, test::xterm_key::alt_c, test::xterm_key::f5, test::xterm_key::f6,
    test::xterm_key::f7, test::xterm_key::f8, test::xterm_key::f9, test::xterm_key::f10;

std::vector<std::string_view> repeated(std::string_view key, int times) { return {std::size_t(times), key}; }

std::string joined(const std::vector<std::string_view>& keys) {
  std::string all;
  for (std::string_view k : keys) all += k;
  return all;
}

// Busy processes beside the program for as long as a test runs, more than
// there are cores, so that the program's threads are preempted anywhere in
// their work. Each spins until it is killed, and dies with the test.
class KeyBurstUnderLoad : public ::testing::Test {
 protected:
  static constexpr int busy_count = 30;

  void SetUp() override {
    pid_t parent = getpid();
    for (int n = 0; n < busy_count; ++n) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        volatile unsigned turn = 0;
        for (;;) turn = turn + 1;
      }
      busy_.push_back(pid);
    }
  }
  void TearDown() override {
    for (pid_t pid : busy_) kill(pid, SIGKILL);
    for (pid_t pid : busy_) waitpid(pid, nullptr, 0);
  }

 private:
  std::vector<pid_t> busy_;
};

// Each key's action ends before the next key of the burst is taken, so a
// key is never served inside the one before it, between its step and its
// limit test, where one of the two effects would be lost. From the design
// point after one F7, each input is brought to its limit, then the keys
// come in one write; the end equals the same keys sent one at a time, each
// once the program has acted on the one before. The burst is sent in
// several rounds, each from the design reset (Alt-C), since a key served
// inside another needs the reader to be preempted at the wrong moment.
TEST_F(KeyBurstUnderLoad, KeysAtTheirLimitsInOneWriteActAsTypedOneAtATime) {
  constexpr int rounds = 5;
  struct Case {
    const char* name;
    std::vector<std::string_view> to_limit;  // sent in one write
    std::string at_limit;
    std::vector<std::string_view> keys;
    int row;
    std::string_view label;
    std::string value;  // what both ways end on
  };
  const Case cases[] = {
      {"F9 F10 F10 at the recirculation's floor", {}, "0.00", {f9, f10, f10}, 17, "Pump recirculation (.%)", "0.02"},
      {"F8 F7 at full cleanliness", repeated(f8, 6), "1.00", {f8, f7}, 14, "Cond. cleanliness (.%)", "0.99"},
      {"F5 F6 at the lowest intake", repeated(f5, 38), "29.0", {f5, f6}, 11, "Ocean intake water (F)", "29.5"},
      {"Alt-2 Alt-3 at no hotwell deviation", repeated(alt_2, 15), "0.0", {alt_2, alt_3}, 14, "Hotwell dev F", "0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shown = [&](const Session& s) { return value_after(s, c.row, c.label); };
    auto bring_to_limit = [&](Session& s) {
      ASSERT_TRUE(s.send_and_wait_until_idle(alt_c));
      ASSERT_TRUE(s.send_and_wait_until_idle(f7));
      if (!c.to_limit.empty()) {
        ASSERT_TRUE(s.send_and_wait_until_idle(joined(c.to_limit)));
      }
      ASSERT_EQ(shown(s), c.at_limit);
    };

    Session typed;
    start(typed);
    bring_to_limit(typed);
    if (HasFatalFailure()) return;
    for (std::string_view key : c.keys) ASSERT_TRUE(typed.send_and_wait_until_idle(key));
    EXPECT_EQ(shown(typed), c.value);

    Session burst;
    start(burst);
    for (int round = 1; round <= rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      bring_to_limit(burst);
      if (HasFatalFailure()) return;
      ASSERT_TRUE(burst.send_and_wait_until_idle(joined(c.keys)));
      EXPECT_EQ(shown(burst), c.value);
      EXPECT_EQ(burst.screen_lines(), typed.screen_lines());
    }
  }
}

}  // namespace
}  // namespace corvale::e2e
