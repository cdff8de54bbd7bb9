// The console's terminal: the port through which the text screen reaches a
// real terminal and the terminal's keys reach the keyboard service.
//
// Taking the terminal over puts the line into raw mode, hides the cursor
// and clears the whole terminal once; the alternate screen is not used, so
// the last page stays visible after the run. A reader thread only records:
// it decodes input into key presses and hands each to `Keyboard::press`,
// takes the terminal's replies to the start-up queries (which choose the
// keyboard protocol and synchronized frames) and never lets one become a
// key, and wakes the program through `Keyboard::post_event` on a resize.
//
// Keys that arrive together (several in one read, or faster than the
// program takes them) are held and handed over one at a time in arrival
// order (`HeldPresses`, `Keyboard::hand_over`), each once the action of the
// one before has ended or the program waits for input, so that each counts
// as a press made on its own. Ctrl-C (Ctrl-Break) and Ctrl-Z are never held: they
// act at once, ahead of any keys still waiting.
//
// Every way out leaves the terminal as it was found, through the same list
// of undos: the normal end (`finish`), the failure path (`restore`), the
// signals SIGTERM, SIGHUP, SIGINT and SIGQUIT from outside, and a hang-up
// of the terminal. A signal or a hang-up ends the process at once, with
// status 128 plus the signal's number (SIGHUP's for a hang-up). Before the
// line settings go back, replies still on their way are awaited for a
// short, bounded time, so that none reaches the shell. Ctrl-Z (or SIGTSTP)
// suspends the program with the terminal restored; on resumption every mode
// is set again and the whole screen redrawn.
//
// Two threads: the program thread (construction, `present`,
// `wait_for_input`, `finish`, `restore`) and the reader thread (from
// `start_input` until `stop_reader` has joined it). Each member below says
// which one owns it. The ends, and what each does in order:
//
//   end                        thread    steps
//   finish (Alt-X, failure     program   claim the end; stop and join the
//     report, Ctrl-C)                    reader; show the last page, or blank
//                                        the screen; undo every mode but the
//                                        raw line; place the cursor; await
//                                        replies; restore the line settings
//   restore (a failure of the  program   mark the end; stop and join the
//     back end, destruction)             reader; the same leave below the
//                                        page, errors swallowed
//   signal from outside        reader    claim the end (or only stop reading
//                                        when the program ends already); take
//                                        the output lock, waiting at most
//                                        250 ms; leave below the page,
//                                        errors swallowed; end the process
//                                        with 128 + the signal
//   hang-up                    reader,   claim the end; on the program
//                              or the    thread stop and join the reader;
//                              program   take the output lock (at most
//                              on a      250 ms); undo every mode as far as
//                              failed    the system allows; end the process
//                              write     with 129
//   suspend (Ctrl-Z, SIGTSTP)  reader    under the output lock: leave below
//                                        the page; stop the process; when
//                                        continued, set every mode again;
//                                        then ask for a full repaint
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "services/keyboard.h"
#include "services/terminal/capability_probe.h"
#include "services/terminal/held_presses.h"
#include "services/terminal/input_decoder.h"
#include "services/terminal/screen_renderer.h"
#include "services/terminal/terminal_device.h"
#include "services/terminal/terminal_modes.h"
#include "services/terminal_port.h"

namespace corvale {

class Terminal final : public TerminalPort {
 public:
  static constexpr std::int64_t drain_timeout_ms = 200;
  static constexpr int keyboard_protocol_flags = 13;  // disambiguate, alternate keys, all keys as codes

  // Takes the terminal over. Throws what the device throws; whatever had
  // been changed is then taken back.
  Terminal(TerminalDevice& device, KeyDialect dialect);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Starts the reader thread, which records key presses into `keyboard`.
  void start_input(Keyboard& keyboard);

  void present(const Page& visible) override;
  void wait_for_input(Keyboard& keyboard, std::uint64_t seen) override;
  void repaint() override { is_repaint_due_.store(true); }
  void finish(const Page& last, bool blank_screen) override;

  // The failure path: stops the reader and restores the terminal, leaving
  // the screen as it is. Does nothing after `finish`; never throws.
  void restore() noexcept;

 private:
  enum class Placement { below_page, top_left };

  void read_loop();
  void handle(DeviceEvent& event);
  void deliver();
  void apply_protocol();
  void suspend();
  void resume_after_continue();
  void end_by_signal(int signal);
  void end_by_hang_up(bool is_reader_thread);
  bool claim_end();
  void stop_reader();
  void write_out(std::string_view bytes);
  void leave(Placement placement);
  void leave_quietly(Placement placement) noexcept;
  void undo_every_mode() noexcept;
  void drain_replies();
  void check_failure();

  // Shared: writes under `output_mutex_`; `wait` only by the thread that
  // reads (the reader, or the ending thread once the reader has stopped);
  // `wake` from any thread.
  TerminalDevice& device_;
  // The program thread until the reader starts; then under `output_mutex_`;
  // after the reader has stopped, the ending thread.
  TerminalModes modes_;
  // The reader thread while it runs; after it has been joined, the program
  // thread (awaiting the last replies). A signal end reads them on the
  // reader thread itself.
  InputDecoder decoder_;
  CapabilityProbe probe_;
  std::vector<TerminalInput> inputs_;
  HeldPresses held_;
  KeyProtocol applied_protocol_ = KeyProtocol::undecided;
  // The program thread.
  ScreenRenderer renderer_;
  std::thread reader_;
  // Set by the program thread before the reader starts; read-only then.
  Keyboard* keyboard_ = nullptr;

  // Any thread.
  std::atomic<bool> is_stopping_{false};
  std::atomic<std::uint32_t> size_;  // rows << 16 | cols
  std::atomic<bool> is_repaint_due_{false};
  std::atomic<bool> has_synchronized_output_{false};
  std::atomic<bool> shows_page_{false};

  // One writer at a time; also guards `modes_` while the reader runs.
  std::timed_mutex output_mutex_;
  // Whichever thread ends the session first claims it here.
  std::mutex end_mutex_;
  bool has_ended_ = false;
  // A failure of the reader, raised on the program thread at its next
  // present or wait.
  std::mutex failure_mutex_;
  std::exception_ptr reader_failure_;
};

}  // namespace corvale
