// The real terminal device: the process's standard input and output, when
// both are terminals.
//
// The signals that end or stop the program or change the terminal's size
// (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH) are
// blocked in the constructing thread and taken from a signal descriptor by
// `wait`, so no handler ever runs: whoever waits deals with them as
// ordinary events. Construct the device before starting any other thread,
// so that every thread inherits the blocked set.
#pragma once

#include <termios.h>

#include "services/terminal/terminal_device.h"

namespace corvale {

// Standard input or output is not a terminal.
struct NotATerminal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TtyDevice final : public TerminalDevice {
 public:
  // Throws NotATerminal, or std::system_error when a descriptor cannot be
  // made; the terminal is not changed.
  TtyDevice(int in_fd, int out_fd);
  ~TtyDevice() override;
  TtyDevice(const TtyDevice&) = delete;
  TtyDevice& operator=(const TtyDevice&) = delete;

  void write(std::string_view bytes) override;
  DeviceEvent wait(int timeout_ms) override;
  void wake() override;
  TerminalSize size() override;
  void enter_raw_mode() override;
  void restore_line_settings() override;
  void suspend_process() override;
  std::int64_t now_ms() override;
  [[noreturn]] void end_process(int status) override;

 private:
  int in_fd_;
  int out_fd_;
  int signal_fd_ = -1;
  int wake_fd_ = -1;
  termios found_{};  // the line settings at start
};

}  // namespace corvale
