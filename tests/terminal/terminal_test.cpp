/*
 * Drives a Terminal against a FakeDevice and checks the bytes and calls that the device logs.
 * Typed bytes, signals and hang-ups enter through the device; once start_input has been given the
 * keyboard, keystrokes come out there and the terminal's answers show up in the log. A test that
 * provokes a reaction first waits for a log entry or a keyboard event, and only then compares.
 * Many tests clear the log just before the step they examine, so that entries from taking over the
 * terminal cannot satisfy a later check.
 */
#include "services/terminal/terminal.h"

#include <signal.h>

#include <gtest/gtest.h>

#include "fake_device.h"
#include "services/keyboard.h"

namespace corvale {
namespace {

// A missing part yields size + 1, one more than any real match can give: in a 10-byte string that
// is 11. A chain of less-than checks therefore fails as soon as an earlier part is absent.
std::size_t position(const std::string& s, std::string_view part, std::size_t from = 0) {
  std::size_t at = s.find(part, from);
  return at == std::string::npos ? s.size() + 1 : at;
}

// Each test gets a fresh fixture. The Terminal is a local of the test body, so it is destroyed
// before the device and keyboard it uses.
struct TerminalOnFake : ::testing::Test {
  FakeDevice device;
  Keyboard keyboard;
  Page page{};
};

TEST_F(TerminalOnFake, TakingOverSetsRawModeHidesTheCursorClearsAndAsks) {
  Terminal t(device, KeyDialect::general);
  std::vector<std::string> log = device.log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "raw");
  EXPECT_EQ(log[1], "write \x1b[?25l");
  // The device attributes request goes last because terminals commonly answer it even when they
  // ignore the others; its reply shows that no earlier answer is still to come.
  EXPECT_EQ(log[2], "write \x1b[0m\x1b[2J\x1b[?2026$p\x1b[?u\x1b[c");
  t.restore();
}

TEST_F(TerminalOnFake, KeysReachTheKeyboardAndRepliesNeverDo) {
  Terminal t(device, KeyDialect::general);
  t.start_input(keyboard);
  // Three replies and a keystroke arrive as one run of bytes. The final c ends the attributes
  // reply, so only the a after it is typed text.
  device.type("\x1b[?2026;2$y\x1b[?0u\x1b[?62ca");
  ASSERT_TRUE(device.wait_for_write("\x1b[>13u")) << "flags before attributes: the progressive protocol";
  std::uint64_t seen = 0;
  // An event need not bring a keystroke, so the condition is tested again after every wake.
  while (!keyboard.has_keystroke()) {
    keyboard.wait_for_event(seen);
    seen = keyboard.event_count();
  }
  EXPECT_EQ(keyboard.take_keystroke(), "a");
  EXPECT_FALSE(keyboard.has_keystroke());
  device.clear_log();
  page[cell_index(1, 1)] = Cell{'Z', 0x07};
  t.present(page);
  EXPECT_EQ(device.written().substr(0, 8), "\x1b[?2026h") << "the terminal reported synchronized updates";
  t.restore();
}

TEST_F(TerminalOnFake, FinishShowsTheLastPageTakesEveryModeBackAndAwaitsTheLastReply) {
  device.answer_device_attributes(true);
  Terminal t(device, KeyDialect::general);
  t.start_input(keyboard);
  ASSERT_TRUE(device.wait_for_write("\x1b[>4;2m")) << "attributes without flags: modifyOtherKeys";
  page[cell_index(25, 1)] = Cell{'P', 0x0A};
  device.clear_log();
  t.finish(page, false);
  std::string w = device.written();
  // Parts are searched from the start of everything written since the log was cleared, so each
  // position is that of the first occurrence.
  std::size_t drawn = position(w, "P"), reset = position(w, "\x1b[>4m"), shown = position(w, "\x1b[?25h"),
              below = position(w, "\x1b[25;1H\r\n"), asked = position(w, "\x1b[c");
  EXPECT_LT(drawn, reset);
  EXPECT_LT(reset, shown);
  EXPECT_LT(shown, below);
  EXPECT_LT(below, asked);
  // The chain above cannot catch a missing last part, since size + 1 exceeds every other position;
  // this bound does.
  EXPECT_LE(asked, w.size());
  EXPECT_EQ(device.log().back(), "restore") << "the line settings go back last";
  device.clear_log();
  t.restore();
  EXPECT_TRUE(device.log().empty()) << "nothing twice";
}

// A terminal that answers after the time for an answer has run out gets
// modifyOtherKeys first; its late keyboard-flags reply then trades that mode
// for the progressive protocol, and the end takes back only the latter.
TEST_F(TerminalOnFake, LateKeyboardFlagsReplySwitchesFromModifyOtherKeysToTheProgressiveProtocol) {
  Terminal t(device, KeyDialect::general);
  t.start_input(keyboard);
  ASSERT_TRUE(device.wait_for_write("\x1b[>4;2m")) << "no answer in time: modifyOtherKeys";
  device.clear_log();
  // Typed only after the fallback has been seen, which is what makes the reply late.
  device.type("\x1b[?0u\x1b[?62c");
  ASSERT_TRUE(device.wait_for_write("\x1b[>13u")) << "flags before attributes: the progressive protocol";
  EXPECT_EQ(device.log(), (std::vector<std::string>{"write \x1b[>4m", "write \x1b[>13u"}))
      << "modifyOtherKeys is reset before the protocol is pushed";
  device.answer_device_attributes(true);
  device.clear_log();
  t.finish(page, false);
  std::string w = device.written();
  EXPECT_LT(position(w, "\x1b[<u"), position(w, "\x1b[?25h")) << "the protocol is popped before the cursor shows";
  EXPECT_EQ(w.find("\x1b[>4m"), std::string::npos) << "modifyOtherKeys was reset already";
  EXPECT_EQ(w.find("\x1b[>4;2m"), std::string::npos);
  EXPECT_EQ(device.log().back(), "restore");
}

TEST_F(TerminalOnFake, FinishOnABlankedScreenLeavesThePromptAtTheTop) {
  Terminal t(device, KeyDialect::general);
  device.clear_log();
  t.finish(page, true);
  std::string w = device.written();
  // Clearing and homing must be the very first bytes, and the move to row 25 used after a visible
  // page must not appear.
  EXPECT_TRUE(w.starts_with("\x1b[0m\x1b[2J\x1b[H")) << w;
  EXPECT_EQ(w.find("\x1b[25;1H"), std::string::npos);
}

TEST_F(TerminalOnFake, SignalFromOutsideRestoresThenEndsWithItsNumber) {
  Terminal t(device, KeyDialect::general);
  t.start_input(keyboard);
  device.send_signal(SIGTERM);
  ASSERT_TRUE(device.wait_for_entry("end"));
  // Copied after the wait, so the log already holds the end entry; with SIGTERM as 15 it reads
  // "end 143".
  std::vector<std::string> log = device.log();
  EXPECT_EQ(log.back(), "end " + std::to_string(128 + SIGTERM));
  EXPECT_EQ(log[log.size() - 2], "restore");
  EXPECT_NE(device.written().find("\x1b[?25h"), std::string::npos);
}

TEST_F(TerminalOnFake, HangUpEndsWithTheHangUpStatus) {
  Terminal t(device, KeyDialect::general);
  t.start_input(keyboard);
  device.hang_up();
  ASSERT_TRUE(device.wait_for_entry("end"));
  EXPECT_EQ(device.end_status(), 128 + SIGHUP);
  // The entry just before the end must be the restore, so the line settings are back before the
  // program ends.
  EXPECT_EQ(device.log()[device.log().size() - 2], "restore");
}

TEST_F(TerminalOnFake, ResizeWakesTheProgramAndRepaintsAtTheNewSize) {
  Terminal t(device, KeyDialect::general);
  t.start_input(keyboard);
  t.present(page);
  // The count is read before the signal is sent, so an event that arrives before the wait begins
  // still counts as new.
  std::uint64_t seen = keyboard.event_count();
  // Rows come first here, while the message checked below puts columns first: {20, 100} is shown
  // as 100x20. Twenty rows cannot hold the page's 25.
  device.set_size({30, 100});
  device.send_signal(SIGWINCH);
  t.wait_for_input(keyboard, seen);
  device.clear_log();
  t.present(page);
  EXPECT_NE(device.written().find("\x1b[0m\x1b[2J"), std::string::npos) << "a new size redraws everything";
  seen = keyboard.event_count();
  device.set_size({20, 100});
  device.send_signal(SIGWINCH);
  t.wait_for_input(keyboard, seen);
  device.clear_log();
  t.present(page);
  EXPECT_NE(device.written().find("this terminal is 100x20"), std::string::npos);
  t.restore();
}

TEST_F(TerminalOnFake, CtrlZSuspendsWithTheTerminalRestoredAndRepaintsOnResumption) {
  Terminal t(device, KeyDialect::general);
  t.start_input(keyboard);
  t.present(page);
  std::uint64_t seen = keyboard.event_count();
  // Without this, the search below would find the raw and hide-cursor entries logged when the
  // terminal was taken over, which precede the suspension.
  device.clear_log();
  device.type("\x1a");
  ASSERT_TRUE(device.wait_for_entry("suspend"));
  t.wait_for_input(keyboard, seen);
  std::vector<std::string> log = device.log();
  auto at = [&](std::string_view e) { return std::find(log.begin(), log.end(), e) - log.begin(); };
  EXPECT_LT(at("write \x1b[?25h"), at("restore"));
  EXPECT_LT(at("restore"), at("suspend"));
  EXPECT_LT(at("suspend"), at("raw"));
  EXPECT_LT(at("raw"), at("write \x1b[?25l"));
  device.clear_log();
  t.present(page);
  // The page has not changed since it was last presented, so only a forced full redraw can produce
  // this clear.
  EXPECT_NE(device.written().find("\x1b[0m\x1b[2J"), std::string::npos);
  EXPECT_FALSE(keyboard.has_keystroke()) << "Ctrl-Z is no keystroke";
  t.restore();
}

}  // namespace
}  // namespace corvale
