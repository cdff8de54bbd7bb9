// Keys that reach the program together, in one read (a paste, keys sent by
// a script, auto-repeat over a slow link), act exactly as the same keys
// typed one at a time: every press counts, in the order it came (the same
// on a busy machine: key_burst_load_test.cpp).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens.h"
#include "session.h"
#include "tests/test_support.h"

namespace corvale::e2e {
namespace {

using test::xterm_key::alt_2, test::xterm_key::alt_3, test::xterm_key::alt_c, test::xterm_key::alt_h, test::xterm_key::alt_j, test::xterm_key::f5,
    test::xterm_key::f6, test::xterm_key::f7, test::xterm_key::f8, test::xterm_key::f9, test::xterm_key::f10,
    test::xterm_key::space;

std::string intake(const Session& s) { return value_after(s, 11, "Ocean intake water (F)"); }

std::vector<std::string_view> repeated(std::string_view key, int times) { return {std::size_t(times), key}; }

// Each key sent on its own once the one before has shown its effect: a
// changed screen when `each_changes`, else a quiet one.
void type_one_at_a_time(Session& s, const std::vector<std::string_view>& keys, bool each_changes) {
  for (std::size_t n = 0; n < keys.size(); ++n) {
    std::vector<std::string> before = s.screen_lines();
    s.send(keys[n]);
    if (each_changes) {
      ASSERT_TRUE(s.wait_for([&] { return s.screen_lines() != before; })) << "key " << n;
    } else {
      ASSERT_TRUE(s.wait_for_quiet(std::chrono::milliseconds(100)));
    }
  }
}

std::string joined(const std::vector<std::string_view>& keys) {
  std::string all;
  for (std::string_view k : keys) all += k;
  return all;
}

TEST(KeyBurst, KeysOfOneReadEachCountInOrderAsTypedOneAtATime) {
  struct Case {
    const char* name;
    std::vector<std::string_view> keys;
    bool each_changes;
    std::string intake;  // the intake temperature both ways end on
  };
  const Case cases[] = {
      {"five F6", repeated(f6, 5), true, "50.5"},
      {"F6 F5 F6 F5 F6", {f6, f5, f6, f5, f6}, true, "48.5"},
      {"100 F6", repeated(f6, 100), true, "98.0"},
      // The second Alt-H comes while its own page waits: it is served once
      // the page is left, so the page shows again.
      {"Alt-H Alt-H Space F6", {alt_h, alt_h, space, f6}, false, ""},
      // Space, read by the page, leaves it before Alt-J is taken: Alt-J's
      // page is not opened inside the first and left at once.
      {"Alt-H Space Alt-J", {alt_h, space, alt_j}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session burst;
    start(burst);
    ASSERT_TRUE(burst.wait_until_idle());
    burst.send(joined(c.keys));
    ASSERT_TRUE(burst.wait_for_quiet(std::chrono::milliseconds(200)));

    Session typed;
    start(typed);
    ASSERT_TRUE(typed.wait_until_idle());
    type_one_at_a_time(typed, c.keys, c.each_changes);
    ASSERT_TRUE(typed.wait_for_quiet(std::chrono::milliseconds(200)));

    EXPECT_EQ(burst.screen_lines(), typed.screen_lines());
    if (!c.intake.empty()) {
      EXPECT_EQ(intake(burst), c.intake);
    }
  }
}

// Left with Space, the page asked for again shows once more; the F6 that
// came with the burst acted while it waited.
TEST(KeyBurst, HelpPageAskedForAgainInABurstShowsAgainAfterItIsLeft) {
  Session s;
  start(s);
  ASSERT_TRUE(s.wait_until_idle());
  s.send(joined({alt_h, alt_h, space, f6}));
  ASSERT_TRUE(s.wait_for([&] { return s.text(25, 50, 30) == "Space key to return to program"; }))
      << s.row_text(25);
  s.send(space);
  ASSERT_TRUE(s.wait_for([&] { return shows_main_screen(s) && intake(s) == "48.5"; })) << intake(s);
}

}  // namespace
}  // namespace corvale::e2e
