// The console: text screen, keyboard and the run services the program is
// written against.
//
// Polling points are explicit: a step of the program calls `poll_traps()`
// and then does its work, so a step that holds several console operations
// (a label with its value) has one polling point, and none lies inside a
// step. `poll_traps` serves at most one due trap, the lowest numbered; its
// action runs to its end, nested polling points included.
//
// Failures travel as exceptions: an invalid argument and a failing step of
// the plant model raise a `Failure` (model/failure.h), and the program's
// lifecycle routes it to the error target. `end_run` throws
// `RunEnd`, which carries the exit status out of everything that runs: 0,
// or 1 once a failure has been met, for a run that could not compute the
// plant is no success. After a failure the last screen stays as it is, even
// when a help page has changed the display mode, so that the report stays
// in view.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "services/keyboard.h"
#include "services/terminal_port.h"
#include "services/text_screen.h"

namespace corvale {

struct RunEnd {
  int status;
};

using ErrorTarget = std::function<void()>;

class Console {
 public:
  explicit Console(TerminalPort* port = nullptr) : port_(port) {}

  TextScreen screen;
  Keyboard keyboard;

  // Run services.
  void start_console();
  void set_error_target(ErrorTarget target);
  void poll_traps() {
    if (int trap = keyboard.due_trap()) serve(trap);
  }
  [[noreturn]] void end_run();

  // Error state.
  const ErrorTarget& error_target() const { return error_target_; }
  bool is_handling_failure() const { return handling_failure_; }
  void set_handling_failure() { handling_failure_ = has_failed_ = true; }
  // A failure that is not routed (no target, or met while one is handled)
  // ends the run as a failure too.
  void note_failure() { has_failed_ = true; }
  bool has_failed() const { return has_failed_; }

  // Screen operations (on the active page).
  void select_screen(int mode, int color_switch, int active, int visible) {
    screen.select_screen(mode, color_switch, active, visible);
  }
  void clear_screen() { screen.clear_screen(); }
  void locate(int row, int col) { screen.locate(row, col); }
  void set_color(int foreground) { screen.set_color(foreground); }
  void set_color(TextColor foreground) { screen.set_color(foreground); }
  void write_text(std::string_view text);
  void end_line() { screen.end_line(); }

  // Keyboard operations.
  void define_key(int trap, std::string_view key_spec) { keyboard.define_key(trap, key_spec); }
  void set_key_handler(int trap, KeyAction action) { keyboard.set_key_handler(trap, std::move(action)); }
  void enable_key(int trap) { keyboard.enable_key(trap); }
  std::string poll_key();

  // Showing the screen. `present` shows the visible page on the terminal;
  // `wait_for_input` blocks until a press or other event arrives after
  // `seen` (presenting first). Without a port both do nothing.
  void present();
  void wait_for_input(std::uint64_t seen);
  // The terminal is to be sent the whole page at the next present, as after
  // a clearing of the physical screen.
  void repaint_terminal() {
    if (port_) port_->repaint();
  }

  // Number of trap actions started so far.
  std::uint64_t served_count() const { return served_; }

 private:
  void serve(int trap);
  [[noreturn]] void ctrl_break_end();

  TerminalPort* port_;
  ErrorTarget error_target_;
  bool handling_failure_ = false;
  bool has_failed_ = false;
  std::uint64_t served_ = 0;
};

}  // namespace corvale
