// The program under abuse on a real pseudo-terminal: storms of random keys
// and bytes, signals and hang-ups at random moments, and inputs driven far
// outside the design range by keys.
//
// Every run must end in a screen the program defines, with exit status 0
// (1 after a failure, 128 plus the signal's number for an end from outside), the terminal
// settings as they were found and no process left behind. Random choices
// come from fixed seeds, so every run sends the same bytes; only the timing
// differs, and the checks accept exactly the outcomes that timing can
// select. A storm never holds Alt-X, Ctrl-C (Ctrl-Break), Ctrl-Z or
// Ctrl-\, which end or suspend the run: the generator leaves out every
// byte that could form one of them in any split of the stream, and the
// stream is checked through the decoder besides.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "screens.h"
#include "services/key_press.h"
#include "services/terminal/input_decoder.h"
#include "session.h"
#include "tests/simulator/golden_screens.h"
#include "tests/test_support.h"

namespace corvale::e2e {
namespace {

constexpr auto step_deadline = 10'000ms;  // generous: CI machines under load are slow

namespace key = test::xterm_key;

// ---------------------------------------------------------------------------
// The screens the program defines.

constexpr std::string_view exit_words = "Program ended.";
constexpr std::string_view exit_owner = "CORVALE simulator4-28-94";
constexpr std::string_view failure_text = "Unable to compute!";
constexpr std::string_view not_converged_text = "Solution not converged: iteration limit";
constexpr std::string_view beyond_fit_text = "Beyond the model's fit: figures suspect";
constexpr std::string_view value_characters = "0123456789.,-%$ ";

// Where the main screen shows a value: from its first column to the end of
// its half of the row (a value too wide for its mask runs on).
struct ValueField {
  int row, first_col, last_col;
};
constexpr ValueField value_fields[] = {
    {5, 30, 39},  {8, 28, 39},  {11, 30, 39}, {14, 31, 39}, {17, 31, 39}, {6, 66, 80},
    {7, 66, 80},  {8, 66, 80},  {11, 70, 80}, {12, 70, 80}, {13, 69, 80}, {14, 69, 80},
    {17, 69, 80}, {18, 67, 80}, {20, 67, 80}, {21, 66, 80},
};

// The alarm lines, rows 22 to 24 from column 40: one message of each.
constexpr std::string_view no_alarm = "                                     ";
const std::vector<std::string_view> alarm_messages[] = {
    {no_alarm, "Recommemded condenser in.Hg exceeded.", "Condenser high back pressure alarm.  ",
     "Reactor SCRAM on condenser pressure. "},
    {no_alarm, "NPDES condenser delta temp' exceeded."},
    {no_alarm, "NPDES discharge temp' limit exceeded."},
};
constexpr int alarm_col = 40;

enum class Ending {
  running,  // the main screen, no exit line
  exited,   // the exit line on row 25
  failed,   // "Unable to compute!" on row 24 and the exit line
};

bool is_printable(char32_t ch) { return ch >= 0x20 && ch <= 0x7E; }

// What is wrong with the screen as a main screen with `ending`; empty when
// nothing is: every cell printable ASCII, every label where the design
// screen has it, values of the formatter's characters only, row 2 blank or
// one of its notes, each alarm line one of its messages, rows 24 and 25 as
// `ending` leaves them.
std::string main_screen_faults(const Session& s, Ending ending) {
  std::string expected = golden::padded(golden::design_screen);
  std::string faults;
  auto fault = [&](int row, int col, const std::string& what) {
    if (faults.size() < 800) faults += "row " + std::to_string(row) + " col " + std::to_string(col) + ": " + what + "\n";
  };
  std::vector<std::vector<bool>> checked(golden::rows + 1, std::vector<bool>(golden::cols + 1, false));
  auto expect_text = [&](int row, int col, std::string_view text) {
    if (s.text(row, col, static_cast<int>(text.size())) != text)
      fault(row, col, std::string("'") + s.text(row, col, static_cast<int>(text.size())) + "' where '" + std::string(text) + "' belongs");
    for (int c = col; c < col + static_cast<int>(text.size()); ++c) checked[row][c] = true;
  };
  for (int row = 1; row <= golden::rows; ++row)
    for (int col = 1; col <= golden::cols; ++col)
      if (!is_printable(s.cell(row, col).ch)) fault(row, col, "a character outside printable ASCII");
  for (const ValueField& f : value_fields) {
    for (int col = f.first_col; col <= f.last_col; ++col) {
      if (value_characters.find(static_cast<char>(s.cell(f.row, col).ch)) == std::string_view::npos)
        fault(f.row, col, std::string("'") + s.text(f.row, col, 1) + "' in a value");
      checked[f.row][col] = true;
    }
  }
  for (std::string_view note : {not_converged_text, beyond_fit_text})
    if (s.text(2, 21, static_cast<int>(note.size())) == note) expect_text(2, 21, note);
  for (int line = 0; line < 3; ++line) {
    int row = 22 + line;
    std::string shown = s.text(row, alarm_col, static_cast<int>(no_alarm.size()));
    bool is_known = false;
    for (std::string_view m : alarm_messages[line]) is_known = is_known || shown == m;
    if (!is_known) fault(row, alarm_col, "'" + shown + "' is no alarm message");
    for (int col = alarm_col; col < alarm_col + static_cast<int>(no_alarm.size()); ++col) checked[row][col] = true;
  }
  if (ending == Ending::failed) expect_text(24, 1, failure_text);
  if (ending != Ending::running) {
    expect_text(25, 1, exit_words);
    expect_text(25, 56, exit_owner);
  }
  for (int row = 1; row <= golden::rows; ++row)
    for (int col = 1; col <= golden::cols; ++col) {
      if (checked[row][col]) continue;
      char want = expected[(row - 1) * (golden::cols + 1) + (col - 1)];
      if (s.cell(row, col).ch != static_cast<char32_t>(want)) {
        std::string message = "'";
        message += s.text(row, col, 1);
        message += "' where the design screen has '";
        message += want;
        message += "'";
        fault(row, col, message);
      }
    }
  return faults;
}

std::string screen_dump(const Session& s) {
  std::string text;
  for (int row = 1; row <= golden::rows; ++row) text += s.text(row, 1, golden::cols) + '\n';
  return text;
}

bool is_blank(const Session& s) {
  for (int row = 1; row <= golden::rows; ++row)
    if (s.text(row, 1, golden::cols) != std::string(golden::cols, ' ')) return false;
  return true;
}

bool shows_failure(const Session& s) { return s.text(24, 1, static_cast<int>(failure_text.size())) == failure_text; }

bool shows_exit_line(const Session& s) {
  return s.text(25, 1, static_cast<int>(exit_words.size())) == exit_words &&
         s.text(25, 56, static_cast<int>(exit_owner.size())) == exit_owner;
}

// The terminal is as the program found it: line settings, cursor shown,
// no keyboard mode left set.
void expect_terminal_restored(const Session& s) {
  EXPECT_TRUE(same_line_settings(s.line_settings(), s.initial_line_settings()));
  EXPECT_TRUE(s.screen().is_cursor_visible());
  EXPECT_EQ(s.screen().modify_other_keys(), 0);
  EXPECT_TRUE(s.screen().keyboard_flags_stack().empty());
}

// Nothing of the program's session is left: it leads its own process
// group, so any process it left behind would still be found there.
bool is_group_gone(pid_t leader) { return kill(-leader, 0) != 0 && errno == ESRCH; }

// Terminal of the end-to-end tests with the synchronized-update mode, so
// that a frame is never read half drawn.
SessionOptions synchronized_session() {
  SessionOptions o;
  o.terminal.has_synchronized_output = true;
  return o;
}

// A whole frame has arrived and `condition` holds.
bool wait_for_frame(Session& s, const std::function<bool()>& condition) {
  return s.wait_for([&] { return !s.screen().is_in_synchronized_frame() && condition(); }, step_deadline);
}

// ---------------------------------------------------------------------------
// Storms.

// F1 to F10 in the encodings of the terminals the console supports, with
// every modifier.
std::vector<std::string> function_key_encodings() {
  constexpr int tilde_codes[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21};
  std::vector<std::string> keys;
  for (int n = 0; n < 10; ++n) {
    std::string code = std::to_string(tilde_codes[n]);
    keys.push_back("\x1b[" + code + "~");
    for (int mods = 2; mods <= 8; ++mods) keys.push_back("\x1b[" + code + ";" + std::to_string(mods) + "~");
    keys.push_back("\x1b[" + code + "^");
    keys.push_back("\x1b[" + code + "$");
    keys.push_back("\x1b[" + code + "@");
    if (n < 4) {
      keys.push_back(std::string("\x1bO") + "PQRS"[n]);
      keys.push_back(std::string("\x1b[1;5") + "PQRS"[n]);
      keys.push_back(std::string("\x1bO2") + "PQRS"[n]);
    }
    if (n < 5) keys.push_back(std::string("\x1b[[") + "ABCDE"[n]);
  }
  return keys;
}

// Alt with each of `letters` in every form: Esc prefix, eighth bit,
// progressive protocol (also with Caps Lock), modifyOtherKeys.
std::vector<std::string> alt_key_encodings(std::string_view letters) {
  std::vector<std::string> keys;
  for (char c : letters) {
    std::string code = std::to_string(static_cast<int>(c));
    keys.push_back(std::string("\x1b") + c);
    keys.push_back(std::string(1, static_cast<char>(0x80 | c)));
    keys.push_back("\x1b[" + code + ";3u");
    keys.push_back("\x1b[" + code + ";67u");
    keys.push_back("\x1b[27;3;" + code + "~");
  }
  return keys;
}

// Sequences cut short or of no meaning to the program, the terminal's
// replies, and pieces of UTF-8.
const std::vector<std::string> broken_sequences = {
    "\x1b[", "\x1b[1;", "\x1b[17", "\x1bO", "\x1b[[", "\x1b[?", "\x1b[>1;2", "\x1b[1;5", "\x1b[27;3;",
    "\x1b\x1b", "\x1b[?2026;2$y", "\x1b[?1u", "\x1b[?62;22c", "\x1b[<0;12;5M", "\x1b[200~", "\x1b[201~",
    "\x1b[I", "\x1b[O", "\xe2\x82", "\xc3", "\x1b[" + std::string(90, '1'), "\x1b[" + std::string(70, ';') + "A",
};

// Bytes that could form Alt-X, Ctrl-C, Ctrl-Z or Ctrl-\ with whatever
// comes before or after them, and, without help keys, Alt-H and Alt-J:
// never sent outside the fixed key encodings.
bool is_excluded_byte(unsigned char b, bool has_help_keys) {
  constexpr std::string_view never = "xX;u~";  // Alt-X, and the tails of modified keys
  if (b == 0x03 || b == 0x1A || b == 0x1C) return true;
  unsigned char low = b & 0x7F;
  if (b >= 0x20 && never.find(static_cast<char>(b)) != std::string_view::npos) return true;
  if (b >= 0x80 && (low == 'x' || low == 'X')) return true;
  if (!has_help_keys && (low == 'h' || low == 'H' || low == 'j' || low == 'J')) return true;
  return false;
}

class StormGenerator {
 public:
  StormGenerator(unsigned seed, bool has_help_keys)
      : rng_(seed),
        has_help_keys_(has_help_keys),
        function_keys_(function_key_encodings()),
        alt_keys_(alt_key_encodings(has_help_keys ? "12345crhj" : "12345cr")) {}

  // One item: a key, pasted text, random bytes or a broken sequence.
  std::string item() {
    int kind = pick(100);
    if (kind < 35) return function_keys_[pick(function_keys_.size())];
    if (kind < 60) return alt_keys_[pick(alt_keys_.size())];
    if (kind < 78) return pasted_text(1 + pick(30));
    if (kind < 90) return random_bytes(1 + pick(12));
    return broken_sequences[pick(broken_sequences.size())];
  }

  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

 private:
  std::string pasted_text(std::size_t length) {
    std::string text;
    while (text.size() < length) {
      int r = static_cast<int>(pick(100));
      char c = r < 3 ? '\r' : r < 5 ? '\t' : static_cast<char>(0x20 + pick(0x5F));
      if (!is_excluded_byte(static_cast<unsigned char>(c), has_help_keys_)) text += c;
    }
    return text;
  }
  std::string random_bytes(std::size_t length) {
    std::string bytes;
    while (bytes.size() < length) {
      auto b = static_cast<unsigned char>(pick(256));
      if (!is_excluded_byte(b, has_help_keys_)) bytes += static_cast<char>(b);
    }
    return bytes;
  }

  std::mt19937 rng_;
  bool has_help_keys_;
  std::vector<std::string> function_keys_;
  std::vector<std::string> alt_keys_;
};

// Whether the stream, decoded in one piece or write by write with the
// escape timeout passing between the writes, holds a key that ends or
// suspends the run (or, without help keys, one that shows a help page).
std::string forbidden_keys_in(const std::vector<std::string>& writes, bool has_help_keys) {
  auto is_forbidden = [&](const KeyPress& k) {
    constexpr std::uint8_t shift_ctrl_alt =
        key_flag::left_shift | key_flag::right_shift | key_flag::ctrl | key_flag::alt;
    std::uint8_t mods = k.flags & shift_ctrl_alt;
    bool is_alt = mods == key_flag::alt;
    if (is_alt && k.scan_code == 0x2D) return true;                       // Alt-X
    if (mods == key_flag::ctrl && (k.scan_code == scan::scroll_lock || k.scan_code == 0x2C || k.scan_code == 0x2B))
      return true;                                                         // Ctrl-Break, Ctrl-Z, Ctrl-backslash
    return !has_help_keys && is_alt && (k.scan_code == 0x23 || k.scan_code == 0x24);  // Alt-H, Alt-J
  };
  std::string found;
  auto scan_inputs = [&](const std::vector<TerminalInput>& inputs, const char* how) {
    for (const TerminalInput& input : inputs)
      if (const KeyPress* k = std::get_if<KeyPress>(&input); k && is_forbidden(*k))
        found += std::string(how) + ": scan code " + std::to_string(k->scan_code) + " flags " + std::to_string(k->flags) + "\n";
  };
  std::string whole;
  for (const std::string& w : writes) whole += w;
  std::vector<TerminalInput> inputs;
  InputDecoder one_piece;
  one_piece.feed(whole, 0, inputs);
  one_piece.advance(InputDecoder::escape_timeout_ms, inputs);
  scan_inputs(inputs, "in one piece");
  inputs.clear();
  InputDecoder write_by_write;
  std::int64_t now = 0;
  for (const std::string& w : writes) {
    write_by_write.feed(w, now, inputs);
    now += InputDecoder::escape_timeout_ms;
  }
  write_by_write.advance(now, inputs);
  scan_inputs(inputs, "write by write");
  return found;
}

// The writes of a storm of `items` items, a few items to a write.
std::vector<std::string> storm_writes(unsigned seed, bool has_help_keys, int items) {
  StormGenerator g(seed, has_help_keys);
  std::vector<std::string> writes;
  for (int sent = 0; sent < items;) {
    std::string w;
    for (std::size_t n = 1 + g.pick(6); n > 0 && sent < items; --n, ++sent) w += g.item();
    writes.push_back(std::move(w));
  }
  return writes;
}

void drain_output(Session& s) {
  while (s.pump(0ms) > 0) {
  }
}

// Sends the writes while the program runs, taking in its output as it
// goes; stops early when the run has ended by itself.
void send_storm(Session& s, const std::vector<std::string>& writes) {
  for (std::size_t i = 0; i < writes.size() && s.is_running(); ++i) {
    s.send(writes[i]);
    drain_output(s);
    if (i % 16 == 15) s.pump(2ms);
  }
}

// Replies to queries the program never sent (typed, pasted, or meant for
// another program) must not make the end stop waiting for the answer to
// its own last query, which would otherwise reach the shell.
TEST(Robustness, StrayRepliesDoNotCutShortTheWaitForTheLastAnswer) {
  SessionOptions o;
  o.rows = 26;
  o.keeps_terminal_open = true;
  Session s(o);
  start(s);
  s.send("\x1b[?62;22c\x1b[?62;22c\x1b[?62;22c");
  s.send(key::alt_x);
  ASSERT_EQ(s.wait_exit(step_deadline), 0);
  s.wait_for_quiet(200ms);
  EXPECT_EQ(s.unread_input(), 0) << "an answer was left for the shell";
  EXPECT_EQ(s.row_text(26), std::string(80, ' ')) << "an answer was echoed";
}

struct StormCase {
  const char* name;
  unsigned seed;
  bool has_help_keys;
};

TEST(Robustness, KeyStormThenAltXEndsWithADefinedScreenAndRestoresTheTerminal) {
  const StormCase cases[] = {
      {"storm without help keys", 7001, false},
      {"storm with help keys", 7002, true},
  };
  for (const StormCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> writes = storm_writes(c.seed, c.has_help_keys, 3000);
    ASSERT_EQ(forbidden_keys_in(writes, c.has_help_keys), "") << "the storm must not end the run itself";
    SessionOptions o = synchronized_session();
    o.rows = 26;  // the prompt goes below the page without a scroll
    o.keeps_terminal_open = true;
    Session s(o);
    start(s);
    send_storm(s, writes);
    // Settled: the program waits for input, on the main screen or a page.
    ASSERT_TRUE(s.wait_for_quiet(300ms, 60'000ms));
    if (s.is_running() && !c.has_help_keys) {
      // A clearing key served between a placement and its write leaves
      // text out of place until the screen is refreshed; served while the
      // program waits, the refresh comes before the next pass draws.
      s.send(key::alt_r);
      ASSERT_TRUE(s.wait_for_quiet(300ms, step_deadline));
      EXPECT_EQ(main_screen_faults(s, Ending::running), "") << screen_dump(s);
    }
    if (s.is_running()) s.send(key::alt_x);
    std::optional<int> status = s.wait_exit(step_deadline);
    ASSERT_TRUE(status) << "the program hangs\n" << screen_dump(s);
    EXPECT_EQ(*status, shows_failure(s) ? 1 : 0);
    if (c.has_help_keys && !shows_failure(s)) {
      EXPECT_TRUE(is_blank(s)) << "after a help page the end blanks the screen\n" << screen_dump(s);
    } else if (shows_failure(s)) {
      EXPECT_TRUE(shows_exit_line(s)) << screen_dump(s);
      for (int row = 1; row <= golden::rows; ++row)
        for (int col = 1; col <= golden::cols; ++col)
          EXPECT_TRUE(is_printable(s.cell(row, col).ch)) << "row " << row << " col " << col;
    } else {
      EXPECT_EQ(main_screen_faults(s, Ending::exited), "") << screen_dump(s);
    }
    expect_terminal_restored(s);
    EXPECT_TRUE(is_group_gone(s.pid()));
  }
}

// ---------------------------------------------------------------------------
// Faults from outside.

enum class Moment { at_start, during_keys, on_help_page };

const char* moment_name(Moment m) {
  switch (m) {
    case Moment::at_start: return "right after start";
    case Moment::during_keys: return "during key input";
    case Moment::on_help_page: return "while a help page waits";
  }
  return "";
}

// Brings the session to `moment`, with a random part chosen by `rng`.
void bring_to(Session& s, Moment moment, std::mt19937& rng) {
  auto random_ms = [&](int most) { return std::chrono::milliseconds(std::uniform_int_distribution<int>(0, most)(rng)); };
  switch (moment) {
    case Moment::at_start: {
      // Anywhere from before the terminal is taken over to the first frames.
      auto until = std::chrono::steady_clock::now() + random_ms(40);
      while (std::chrono::steady_clock::now() < until) s.pump(1ms);
      return;
    }
    case Moment::during_keys: {
      start(s);
      for (const std::string& w : storm_writes(rng(), false, 1 + static_cast<int>(random_ms(40).count()))) s.send(w);
      return;
    }
    case Moment::on_help_page:
      start(s);
      s.send(key::alt_h);
      ASSERT_TRUE(s.wait_for([&] { return screen_dump(s) == golden::padded(golden::brief_page_text); }));
      s.pump(random_ms(20));
      return;
  }
}

constexpr int runs_per_fault = 20;
constexpr Moment moments[] = {Moment::at_start, Moment::during_keys, Moment::on_help_page};

struct FaultFromOutside : ::testing::Test {
  // A SIGQUIT that comes before the program has taken the signals over
  // ends it with a core dump; none is wanted in the build folder.
  // A signal sent right after the start may find the session's child not
  // yet past its reset of the signals, with the dispositions of this
  // process, which a shell that starts it in the background sets to ignore
  // SIGINT and SIGQUIT.
  void SetUp() override {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) found_[s] = signal(s, SIG_DFL);
  }
  void TearDown() override {
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) signal(s, found_[s]);
  }
  sighandler_t found_[NSIG] = {};

  // Ends `runs_per_fault` runs by `signal` at the three moments in turn.
  void end_runs_by_signal(int signal) {
    std::mt19937 rng(static_cast<unsigned>(signal) * 7919u);
    for (int run = 0; run < runs_per_fault; ++run) {
      Moment moment = moments[run % 3];
      SCOPED_TRACE(std::string(strsignal(signal)) + ", " + moment_name(moment) + ", run " + std::to_string(run));
      Session s;
      bring_to(s, moment, rng);
      if (HasFatalFailure()) return;
      kill(s.pid(), signal);
      std::optional<int> status = s.wait_exit(step_deadline);
      ASSERT_TRUE(status) << "still running";
      EXPECT_EQ(*status, 128 + signal);
      EXPECT_TRUE(is_group_gone(s.pid()));
      expect_terminal_restored(s);
    }
  }
};

TEST_F(FaultFromOutside, SigtermAtRandomMomentsRestoresTheTerminalEveryTime) { end_runs_by_signal(SIGTERM); }
TEST_F(FaultFromOutside, SighupAtRandomMomentsRestoresTheTerminalEveryTime) { end_runs_by_signal(SIGHUP); }
TEST_F(FaultFromOutside, SigintAtRandomMomentsRestoresTheTerminalEveryTime) { end_runs_by_signal(SIGINT); }
TEST_F(FaultFromOutside, SigquitAtRandomMomentsRestoresTheTerminalEveryTime) { end_runs_by_signal(SIGQUIT); }

TEST_F(FaultFromOutside, TerminalClosedAtRandomMomentsEndsTheProcessEveryTime) {
  std::mt19937 rng(4242);
  for (int run = 0; run < runs_per_fault; ++run) {
    Moment moment = moments[run % 3];
    SCOPED_TRACE(std::string(moment_name(moment)) + ", run " + std::to_string(run));
    Session s;
    // A terminal gone before the program has opened it is no terminal to
    // it; the moment starts once the program has written.
    if (moment == Moment::at_start) {
      ASSERT_TRUE(s.wait_for([&] { return s.bytes_received() > 0; }));
    }
    bring_to(s, moment, rng);
    if (HasFatalFailure()) return;
    s.close_terminal();
    std::optional<int> status = s.wait_exit(step_deadline);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, 128 + SIGHUP);
    EXPECT_TRUE(is_group_gone(s.pid()));
  }
}

// ---------------------------------------------------------------------------
// Inputs far outside the design range.

// The figure shown in a field, its digits read as a whole number ('%', ','
// and the decimals' point left out; -1 when it shows none).
double shown_number(const Session& s, int row, int first_col, int last_col) {
  std::string digits;
  bool has_point = false;
  int decimals = 0;
  for (char c : s.text(row, first_col, last_col - first_col + 1)) {
    if (c >= '0' && c <= '9') {
      digits += c;
      if (has_point) ++decimals;
    } else if (c == '.') {
      has_point = true;
    }
  }
  if (digits.empty()) return -1;
  double v = std::stod(digits);
  while (decimals-- > 0) v /= 10;
  return v;
}

struct Drive {
  const char* name;
  std::string_view key;
  int row, first_col, last_col;  // the field the key moves
  bool (*is_far_enough)(double shown);
  int most_presses;
  bool must_fail;  // the drive ends in "Unable to compute!"
};

// Presses `d.key` one at a time, each waited for until its effect shows,
// until the field is far enough out or the run has failed; every frame
// read on the way is a defined main screen. Returns whether the note of an
// unconverged solution was seen.
bool drive(Session& s, const Drive& d, bool& has_failed) {
  bool is_noted = false;
  has_failed = false;
  for (int n = 1; n <= d.most_presses; ++n) {
    std::string before = screen_dump(s);
    s.send(d.key);
    bool changed = wait_for_frame(s, [&] {
      has_failed = shows_failure(s);
      return has_failed || screen_dump(s) != before;
    });
    EXPECT_TRUE(changed) << "press " << n << " shows no effect\n" << screen_dump(s);
    if (!changed || has_failed) break;
    std::string faults = main_screen_faults(s, Ending::running);
    EXPECT_EQ(faults, "") << "press " << n << "\n" << screen_dump(s);
    if (!faults.empty()) break;
    is_noted = is_noted || s.text(2, 21, static_cast<int>(not_converged_text.size())) == not_converged_text;
    if (d.is_far_enough(shown_number(s, d.row, d.first_col, d.last_col))) break;
  }
  return is_noted;
}

TEST(Robustness, InputsFarOutsideTheDesignRangeEndInDefinedScreens) {
  const Drive drives[] = {
      {"flow up 1 % a press, past 10,000,000 gpm", key::f4, 8, 28, 39, [](double v) { return v >= 10'000'000; },
       500, false},
      {"flow down 1 % a press until a pass fails", key::f3, 8, 28, 39, [](double) { return false; }, 400, true},
      {"recirculation up to 1", key::f10, 17, 31, 39, [](double v) { return v >= 1; }, 120, false},
      // A pass fails near an air leak of 5.6 in.Hg, where the correction
      // quartic has turned.
      {"vacuum loss raised until the backpressure passes 12 in.Hg", key::alt_4, 11, 70, 80,
       [](double v) { return v >= 12; }, 1500, false},
  };
  for (const Drive& d : drives) {
    SCOPED_TRACE(d.name);
    SessionOptions o = synchronized_session();
    o.rows = 26;  // the prompt goes below the page without a scroll
    Session s(o);
    start(s);
    ASSERT_TRUE(wait_for_frame(s, [&] { return main_screen_faults(s, Ending::running).empty(); }))
        << main_screen_faults(s, Ending::running);
    bool has_failed = false;
    bool is_noted = drive(s, d, has_failed);
    if (HasFailure()) return;
    if (d.must_fail) {
      EXPECT_TRUE(has_failed) << screen_dump(s);
    }
    if (d.key == key::f10) {
      EXPECT_TRUE(has_failed || is_noted) << "recirculation past 0.7 leaves an iteration cycling";
    }
    if (!has_failed) s.send(key::alt_x);
    std::optional<int> status = s.wait_exit(step_deadline);
    ASSERT_TRUE(status) << "the program hangs\n" << screen_dump(s);
    EXPECT_EQ(*status, has_failed ? 1 : 0);
    EXPECT_EQ(main_screen_faults(s, has_failed ? Ending::failed : Ending::exited), "") << screen_dump(s);
    expect_terminal_restored(s);
  }
}

}  // namespace
}  // namespace corvale::e2e
