// End-to-end sessions: the real `corvale` on a pseudo-terminal, read
// through a terminal emulator.
//
// A `Session` starts the program on a new pseudo-terminal (80x25 unless
// told otherwise) as the leader of its own session, feeds everything it
// writes to a libvterm screen, and writes the emulator's answers to its
// queries back (unless `answers_queries` is off, for the fallbacks). Keys
// go in as the byte sequences a terminal sends. Every wait polls the
// screen until a condition holds or a deadline passes; nothing relies on a
// fixed sleep. Rows and columns are 1-based.
//
//   Session s;
//   ASSERT_TRUE(s.wait_for_text(1, 1, "CORVALE"));
//   s.send("\x1bx");                       // Alt-X
//   ASSERT_TRUE(s.wait_for_text(25, 1, "Program ended."));
//   EXPECT_EQ(s.wait_exit(), 0);
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vt_screen.h"

namespace corvale::e2e {

using namespace std::chrono_literals;

constexpr auto default_deadline = 5000ms;

struct SessionOptions {
  int rows = 25;
  int cols = 80;
  bool answers_queries = true;         // send the emulator's answers back
  VtOptions terminal;                  // abilities the emulator plays
  std::vector<std::string> arguments;  // command-line arguments of the program
  std::string term = "xterm-256color";
  bool stdout_is_pipe = false;  // standard output to a pipe instead of the terminal
  bool stderr_is_pipe = false;  // standard error to a pipe, read by `error_text`
  std::string leftover;         // shown on the terminal before the program starts
  bool keeps_terminal_open = false;  // the harness holds the terminal's program side too
};

class Session {
 public:
  explicit Session(SessionOptions options = {});
  ~Session();  // kills the program if it still runs
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Writes key bytes to the terminal, as typed.
  void send(std::string_view bytes);

  // Takes in what the program writes, for up to `timeout`; returns the
  // number of bytes that came.
  std::size_t pump(std::chrono::milliseconds timeout);

  // Pumps until `condition` holds (true) or the deadline passes (false).
  bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds deadline = default_deadline);
  bool wait_for_text(int row, int col, std::string_view text, std::chrono::milliseconds deadline = default_deadline);
  // Pumps until nothing has come for `quiet`, at most `deadline`.
  bool wait_for_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds deadline = default_deadline);
  // Pumps until the program is between passes, waiting for a key: a quiet
  // terminal and a sleeping main thread. The program blocks only for
  // input, and only after a pass that changed nothing; a write to a full
  // terminal also blocks it, which a quiet terminal rules out. A quiet
  // terminal alone is no sign: a pass that changes nothing sends nothing.
  bool wait_until_idle(std::chrono::milliseconds deadline = default_deadline);
  // Waits until the program is idle, sends `bytes`, and pumps until it has
  // woken for them and is idle again with every thread of it asleep: all
  // the keys have been acted on, even those that change nothing on the
  // screen. (The reader thread sleeps only with nothing left to hand over,
  // the main thread only between passes; either wakes the other first.)
  bool send_and_wait_until_idle(std::string_view bytes, std::chrono::milliseconds deadline = default_deadline);

  CellView cell(int row, int col) const { return screen_.cell(row, col); }
  std::string text(int row, int col, int length) const;
  std::string row_text(int row) const { return screen_.row_text(row); }
  std::vector<std::string> screen_lines() const { return screen_.lines(); }
  const VtScreen& screen() const { return screen_; }

  // Another program writes `bytes` to the same terminal (with
  // `keeps_terminal_open`); they show on the screen at the next pump.
  void write_from_elsewhere(std::string_view bytes);

  // Changes the terminal's size; the program is told by SIGWINCH.
  void resize(int rows, int cols);
  // Closes the terminal (a hang-up, as when its window is closed).
  void close_terminal();

  // Waits for the program to end: its exit status, or 128 plus the number
  // of the signal that killed it; none if it still runs at the deadline.
  std::optional<int> wait_exit(std::chrono::milliseconds deadline = default_deadline);
  bool is_running();
  pid_t pid() const { return pid_; }

  // The line settings before the program started, and now (read through
  // the terminal's master side).
  const termios& initial_line_settings() const { return initial_settings_; }
  termios line_settings() const;

  std::size_t bytes_received() const { return received_.size(); }
  const std::string& output() const { return received_; }  // everything written to the terminal
  std::string error_text();                                 // with `stderr_is_pipe`
  // Bytes typed or answered that nobody has read (with `keeps_terminal_open`).
  int unread_input() const;

 private:
  SessionOptions options_;
  VtScreen screen_;
  int master_ = -1;
  int slave_ = -1;  // with `keeps_terminal_open`
  int stdout_pipe_ = -1;
  int stderr_pipe_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  termios initial_settings_{};
  std::string received_;
  std::string error_;
};

// Whether two sets of line settings agree in every mode and control
// character.
bool same_line_settings(const termios& a, const termios& b);

struct ProcessResult {
  int status = -1;  // exit status, or 128 plus the killing signal
  std::string out;
  std::string err;
};

// Runs the program with no terminal at all: standard input from /dev/null,
// output and error to pipes, in a session of its own.
ProcessResult run_without_terminal(const std::vector<std::string>& arguments);

}  // namespace corvale::e2e
