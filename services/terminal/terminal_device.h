// The terminal as the back end reaches it: bytes out, input and signals in,
// its size, its line settings, the clock and the end of the process.
//
// `TtyDevice` is the real one, on the standard input and output of the
// process; the tests drive the back end through a fake. Times are in
// milliseconds of a steady clock; sizes in character cells.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "services/terminal/screen_renderer.h"

namespace corvale {

// The terminal went away: a read or write failed with EIO, or input ended.
struct TerminalHangUp : std::runtime_error {
  TerminalHangUp() : std::runtime_error("the terminal hung up") {}
};

struct DeviceEvent {
  enum class Kind {
    input,    // `bytes` arrived
    timeout,  // the wait ran out
    signal,   // `signal` was delivered
    hang_up,  // the terminal went away
    woken,    // `wake` was called
  };
  Kind kind = Kind::timeout;
  std::string bytes;
  int signal = 0;
};

class TerminalDevice {
 public:
  virtual ~TerminalDevice() = default;

  // Writes all of `bytes`. Throws `TerminalHangUp` when the terminal is
  // gone, std::system_error on any other failure.
  virtual void write(std::string_view bytes) = 0;

  // Waits up to `timeout_ms` (no limit when negative) for input, a signal or
  // a wake-up. Throws std::system_error on failure.
  virtual DeviceEvent wait(int timeout_ms) = 0;

  // Makes the current or next `wait` return `woken`; any thread.
  virtual void wake() = 0;

  virtual TerminalSize size() = 0;

  // Line settings: raw input without echo, signals or flow control; and the
  // settings found at start, put back with unread input discarded.
  virtual void enter_raw_mode() = 0;
  virtual void restore_line_settings() = 0;

  // Stops the process as the shell's job control does, until it is
  // continued; returns then.
  virtual void suspend_process() = 0;

  virtual std::int64_t now_ms() = 0;

  // Ends the process at once with `status`, running nothing else.
  virtual void end_process(int status) = 0;
};

}  // namespace corvale
