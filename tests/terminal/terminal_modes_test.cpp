#include "services/terminal/terminal_modes.h"

#include <gtest/gtest.h>

#include <system_error>

#include "fake_device.h"

namespace corvale {
namespace {

using Log = std::vector<std::string>;

TEST(TerminalModes, ChangesAreTakenBackInReverseAndCanBeMadeAgain) {
  FakeDevice d;
  TerminalModes m(d);
  m.set_raw_line();
  m.set("cursor", "hide", "show");
  m.set("protocol", "push", "pop");
  EXPECT_EQ(d.log(), (Log{"raw", "write hide", "write push"}));
  EXPECT_TRUE(m.is_set("cursor"));
  d.clear_log();
  m.undo_to(1);
  EXPECT_EQ(d.log(), (Log{"write pop", "write show"}));
  EXPECT_FALSE(m.is_set("cursor"));
  m.undo_to(0);
  m.redo();
  EXPECT_EQ(d.log(), (Log{"write pop", "write show", "restore", "raw", "write hide", "write push"}));
  EXPECT_EQ(m.depth(), 3u);
}

TEST(TerminalModes, RemovesOnlyTheLatestChangeByName) {
  FakeDevice d;
  TerminalModes m(d);
  m.set("cursor", "hide", "show");
  m.set("keys", "on", "off");
  m.remove_latest("cursor");  // not the latest: nothing happens
  EXPECT_EQ(m.depth(), 2u);
  m.remove_latest("keys");
  EXPECT_EQ(m.depth(), 1u);
  EXPECT_EQ(d.log().back(), "write off");
  m.set("protocol", "push", "pop");
  d.clear_log();
  m.undo_to(0);
  EXPECT_EQ(d.log(), (Log{"write pop", "write show"}));
}

TEST(TerminalModes, AFailedUndoDoesNotStopTheOthers) {
  FakeDevice d;
  TerminalModes m(d);
  m.set_raw_line();
  m.set("cursor", "hide", "show");
  d.hang_up();
  (void)d.wait(0);  // the device is now hung up: writes fail
  EXPECT_THROW(m.undo_to(0), TerminalHangUp);
  EXPECT_EQ(m.depth(), 0u);
  EXPECT_EQ(d.log().back(), "restore");
}

// A write that fails part way may already have set the mode on the
// terminal, so the change must be in the list before its bytes go out.
TEST(TerminalModes, ChangeWhoseWriteFailsPartWayIsStillTakenBack) {
  FakeDevice d;
  TerminalModes m(d);
  m.set_raw_line();
  m.set("cursor", "\x1b[?25l", "\x1b[?25h");
  d.fail_next_write_after(3);
  EXPECT_THROW(m.set("keyboard protocol", "\x1b[>13u", "\x1b[<u"), std::system_error);
  ASSERT_EQ(d.log().back(), "write \x1b[>") << "part of the change was sent";
  EXPECT_EQ(m.depth(), 3u);
  EXPECT_TRUE(m.is_set("keyboard protocol"));
  d.clear_log();
  m.undo_to(0);
  EXPECT_EQ(d.log(), (Log{"write \x1b[<u", "write \x1b[?25h", "restore"}));
}

}  // namespace
}  // namespace corvale
