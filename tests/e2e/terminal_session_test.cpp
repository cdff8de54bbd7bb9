// The program on a real pseudo-terminal: taking the terminal over, giving
// it back on every way out, and what it sends while nothing changes.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "screens.h"
#include "services/project_version.h"
#include "session.h"

namespace corvale::e2e {
namespace {

bool has_drawn_page(const Session& s) { return shows_main_screen(s); }

// Signal 0 only tests whether the process exists. A zombie still exists, so this holds only after
// `wait_exit` has reaped the child.
bool is_gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

TEST(TerminalSession, StartClearsTheWholeTerminalAndHidesTheCursor) {
  SessionOptions o;
  o.rows = 30;
  o.cols = 100;
  // The shell line sits on row 1, under the page. The escape moves to row 28, column 90, so "left
  // over" fills columns 90 to 98, beyond the page both ways. Both must be gone once the program
  // has started.
  o.leftover = "$ corvale\r\n\x1b[28;90Hleft over";
  Session s(o);
  start(s);
  // The terminal is larger than the 80x25 page on purpose: this loop covers the strip to its
  // right, the next one the rows below it.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.text(row, 81, 20), std::string(20, ' ')) << "row " << row;
  for (int row = 26; row <= 30; ++row) EXPECT_EQ(s.row_text(row), std::string(100, ' ')) << "row " << row;
  // The title starts at column 5, so a row that was not cleared would still show "$ co" here.
  EXPECT_EQ(s.text(1, 1, 4), "    ");
  EXPECT_FALSE(s.screen().is_cursor_visible());
  EXPECT_EQ(s.cell(1, 81).bg_index, -1) << "only the page is painted black";
}

TEST(TerminalSession, SignalsFromOutsideRestoreTheTerminalAndEndTheProcess) {
  const struct {
    int signal;
  } cases[] = {{SIGTERM}, {SIGHUP}, {SIGINT}, {SIGQUIT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    SessionOptions o;
    // Without the slave side held open, `unread_input` could only return -1 at the end.
    o.keeps_terminal_open = true;
    Session s(o);
    start(s);
    // The program must have changed the settings by now, or finding them equal after the exit
    // would prove nothing.
    ASSERT_FALSE(same_line_settings(s.line_settings(), s.initial_line_settings()));
    kill(s.pid(), c.signal);
    std::optional<int> status = s.wait_exit(2000ms);
    ASSERT_TRUE(status);
    // For SIGTERM (15) this is 143. `decode_status` gives the same number for a death by the
    // signal and for an exit with that status, so the checks below are what show the clean-up.
    EXPECT_EQ(*status, 128 + c.signal);
    EXPECT_TRUE(is_gone(s.pid()));
    EXPECT_TRUE(same_line_settings(s.line_settings(), s.initial_line_settings()));
    EXPECT_TRUE(s.screen().is_cursor_visible());
    EXPECT_EQ(s.screen().modify_other_keys(), 0);
    EXPECT_EQ(s.screen().cursor_row(), 25) << "the prompt starts below the page";
    // Pumping late output may still send answers to the program's queries. They would land in the
    // input queue, so it is counted only after things have gone quiet.
    s.wait_for_quiet(100ms);
    EXPECT_EQ(s.unread_input(), 0) << "no reply of the terminal is left for the shell";
  }
}

TEST(TerminalSession, ClosedTerminalEndsTheProcessPromptly) {
  Session s;
  start(s);
  // The master is gone after this, so the line settings can no longer be read; only the exit is
  // checked, with 128 + 1 = 129 for SIGHUP.
  s.close_terminal();
  std::optional<int> status = s.wait_exit(2000ms);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 128 + SIGHUP);
  EXPECT_TRUE(is_gone(s.pid()));
}

TEST(TerminalSession, UnchangedScreenSendsNothing) {
  Session s;
  start(s);
  // Lets the output of the start run dry, so the count taken next is a stable base.
  ASSERT_TRUE(s.wait_for_quiet(200ms));
  std::size_t before = s.bytes_received();
  s.pump(1000ms);
  // A single `pump` returns as soon as something arrives. The condition that never holds keeps
  // pumping for the full second, so its false result is expected.
  s.wait_for([] { return false; }, 1000ms);
  EXPECT_EQ(s.bytes_received(), before);
  // A program that had ended would be silent too.
  EXPECT_TRUE(s.is_running());
}

TEST(TerminalSession, SmallTerminalShowsItsSizeUntilEnlarged) {
  SessionOptions o;
  o.rows = 24;
  o.cols = 80;
  Session s(o);
  // One row short. The message gives columns by rows, while `resize` takes rows first.
  ASSERT_TRUE(s.wait_for_text(1, 1, "needs at least 80x25, this terminal is 80x24")) << s.output();
  s.resize(25, 80);
  start(s);
  // Now the height is enough and only the width is short. The expected text is 44 characters long,
  // so it still fits in 60 columns.
  s.resize(25, 60);
  ASSERT_TRUE(s.wait_for_text(1, 1, "needs at least 80x25, this terminal is 60x25"));
  s.resize(30, 90);
  // The title alone does not cover columns 1 to 4, where the message began; blanks there show that
  // it has been wiped.
  ASSERT_TRUE(s.wait_for([&] { return has_drawn_page(s) && s.text(1, 1, 4) == "    "; }));
  EXPECT_TRUE(s.is_running());
}

TEST(TerminalSession, NotATerminalIsRefusedWithStatusOne) {
  // Status 1 stands for a missing terminal; the usage errors tested further down give 2.
  ProcessResult r = run_without_terminal({});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not a terminal"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(TerminalSession, OutputNotATerminalLeavesTheTerminalUntouched) {
  SessionOptions o;
  // Standard input stays on the terminal, so only the output can be the reason for the refusal.
  o.stdout_is_pipe = true;
  // Keeps the error message off the terminal, where it would spoil the count of zero bytes below.
  o.stderr_is_pipe = true;
  Session s(o);
  std::optional<int> status = s.wait_exit(2000ms);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(s.bytes_received(), 0u);
  EXPECT_TRUE(same_line_settings(s.line_settings(), s.initial_line_settings()));
  // Read after the exit, since `error_text` blocks while the program still holds the pipe.
  EXPECT_NE(s.error_text().find("standard output is not a terminal"), std::string::npos);
}

// Asked for, the usage or the version goes to standard output as a
// success, with no terminal needed; anything else is a usage error that
// names the argument at fault before the usage.
TEST(TerminalSession, CommandLineArgumentsGiveUsageVersionOrError) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // what standard output starts with
    std::string err;  // what standard error starts with
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: corvale", ""},
      {{"--version"}, 0, "corvale " + std::string(project_version) + "\n", ""},
      {{"x"}, 2, "", "corvale: unknown option 'x'\nusage: corvale"},
      {{"--bogus"}, 2, "", "corvale: unknown option '--bogus'\nusage: corvale"},
      {{"--versions"}, 2, "", "corvale: unknown option '--versions'; did you mean --version?\nusage: corvale"},
      {{"--verison"}, 2, "", "corvale: unknown option '--verison'; did you mean --version?\nusage: corvale"},
      {{"-version"}, 2, "", "corvale: unknown option '-version'; did you mean --version?\nusage: corvale"},
      {{"--VERSION"}, 2, "", "corvale: unknown option '--VERSION'; did you mean --version?\nusage: corvale"},
      {{"--hepl"}, 2, "", "corvale: unknown option '--hepl'; did you mean --help?\nusage: corvale"},
      {{"--hlp"}, 2, "", "corvale: unknown option '--hlp'; did you mean --help?\nusage: corvale"},
      {{"--help=1"}, 2, "", "corvale: --help takes no value: give --help alone\nusage: corvale"},
      {{"--version="}, 2, "", "corvale: --version takes no value: give --version alone\nusage: corvale"},
      {{"-h"}, 2, "", "corvale: unknown option '-h'\nusage: corvale"},
      {{""}, 2, "", "corvale: unknown option ''\nusage: corvale"},
      {{"--bogus", "--help"}, 2, "", "corvale: unknown option '--bogus'\nusage: corvale"},
      {{"--help", "x"}, 2, "", "corvale: unexpected argument 'x' after --help\nusage: corvale"},
      {{"--version", "--help"}, 2, "", "corvale: unexpected argument '--help' after --version\nusage: corvale"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    ProcessResult r = run_without_terminal(c.arguments);
    EXPECT_EQ(r.status, c.status);
    // Only the beginning is compared, so the usage text can change without touching the table. An
    // empty expectation matches anything, which is why the two checks below demand true emptiness.
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << r.out;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "");
    }
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    }
    // The usage names Alt-X and may be on either stream. Cases that begin with `--version` are
    // left out, because the version line has no usage. Every case has at least one argument, so
    // index 0 exists.
    if (c.arguments[0] != "--version") {
      EXPECT_NE((r.out + r.err).find("Alt-X"), std::string::npos);
    }
  }
}

// A plant file or --set is read before anything else: a faulty one is
// refused with its one line and status 2 before the terminal is looked at;
// a sound one goes on to find no terminal.
TEST(TerminalSession, FaultyPlantIsRefusedBeforeTheTerminalIsLookedAt) {
  const std::string shipped = std::string(CORVALE_SOURCE_DIR) + "/plants/corvale.toml";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;  // the whole of standard error
  };
  // Options are given both as separate words and joined with `=`. In the third case the file is
  // the shipped one, so the fault lies in the override alone. The last case is sound and gets as
  // far as the terminal check, hence status 1 instead of 2.
  const Case cases[] = {
      {{"--plant", "/nonexistent/plant.toml"}, 2, "corvale: /nonexistent/plant.toml: cannot be opened: No such file or directory\n"},
      {{"--set", "limits.outlet=100"}, 2, "corvale: --set limits.outlet=100: unknown key 'limits.outlet'; did you mean limits.outlet_f?\n"},
      {{"--plant=" + shipped, "--set=design.circ_gpm=0"}, 2, "corvale: --set design.circ_gpm=0: design.circ_gpm must be above 0\n"},
      {{"--plant", shipped, "--set", "limits.outlet_f=100"}, 1,
       "corvale: standard input is not a terminal; run it in a terminal of at least 80x25\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    ProcessResult r = run_without_terminal(c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    // Compared whole, so a second line, such as the usage, would fail the test.
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace corvale::e2e
