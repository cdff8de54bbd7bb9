#include "services/terminal/terminal.h"

#include <signal.h>

#include <algorithm>
#include <chrono>

#include "services/terminal/pc_keyboard.h"

namespace corvale {

namespace {

constexpr std::string_view clear_all = "\x1b[0m\x1b[2J";
constexpr std::string_view hidden_cursor = "\x1b[?25l";
constexpr std::string_view shown_cursor = "\x1b[?25h";
constexpr std::size_t raw_line_depth = 1;  // the raw line is the first change made
constexpr auto end_lock_wait = std::chrono::milliseconds(250);

std::uint32_t pack(TerminalSize s) {
  return static_cast<std::uint32_t>(std::clamp(s.rows, 0, 0xFFFF)) << 16 | static_cast<std::uint32_t>(std::clamp(s.cols, 0, 0xFFFF));
}
TerminalSize unpack(std::uint32_t v) { return {static_cast<int>(v >> 16), static_cast<int>(v & 0xFFFF)}; }

bool is_suspend_key(const KeyPress& k) {
  return k.scan_code == scan::key_z && (k.flags & key_flag::shift_ctrl_alt) == key_flag::ctrl;
}

}  // namespace

Terminal::Terminal(TerminalDevice& device, KeyDialect dialect)
    : device_(device), modes_(device), decoder_(dialect), size_(pack(device.size())) {
  try {
    modes_.set_raw_line();
    modes_.set("hidden cursor", std::string(hidden_cursor), std::string(shown_cursor));
    device_.write(std::string(clear_all) + std::string(CapabilityProbe::queries));
    probe_.start(device_.now_ms());
    renderer_.take_cleared(unpack(size_.load()));
  } catch (...) {
    undo_every_mode();
    throw;
  }
}

Terminal::~Terminal() { restore(); }

void Terminal::start_input(Keyboard& keyboard) {
  keyboard_ = &keyboard;
  keyboard.set_taken_waker([this] { device_.wake(); });
  reader_ = std::thread([this] { read_loop(); });
}

// The reader only records: keys go to the keyboard service, replies to the
// probe. A failure is handed to the program thread, which raises it at its
// next present or wait.
void Terminal::read_loop() {
  try {
    while (!is_stopping_.load()) {
      std::int64_t now = device_.now_ms();
      std::optional<std::int64_t> due = decoder_.deadline_ms();
      if (auto probe_due = probe_.deadline_ms(); probe_due && (!due || *probe_due < *due)) due = probe_due;
      int timeout_ms = due ? static_cast<int>(std::clamp<std::int64_t>(*due - now, 0, 60'000)) : -1;
      DeviceEvent event = device_.wait(timeout_ms);
      if (is_stopping_.load()) return;
      handle(event);
    }
  } catch (const TerminalHangUp&) {
    end_by_hang_up(true);
  } catch (...) {
    std::lock_guard lock(failure_mutex_);
    reader_failure_ = std::current_exception();
    keyboard_->post_event();
  }
}

void Terminal::handle(DeviceEvent& event) {
  std::int64_t now = device_.now_ms();
  switch (event.kind) {
    case DeviceEvent::Kind::input:
      decoder_.feed(event.bytes, now, inputs_);
      break;
    case DeviceEvent::Kind::timeout:
      decoder_.advance(now, inputs_);
      break;
    case DeviceEvent::Kind::signal:
      switch (event.signal) {
        case SIGWINCH:
          size_.store(pack(device_.size()));
          keyboard_->post_event();
          return;
        case SIGTSTP:
          suspend();
          return;
        case SIGCONT:
          resume_after_continue();
          return;
        default:
          end_by_signal(event.signal);
          return;
      }
    case DeviceEvent::Kind::hang_up:
      end_by_hang_up(true);
      return;
    case DeviceEvent::Kind::woken:
      held_.hand_over(*keyboard_);  // the program may have done with the press before
      return;
  }
  probe_.advance(now);
  deliver();
}

void Terminal::deliver() {
  for (const TerminalInput& input : inputs_) {
    if (const KeyPress* key = std::get_if<KeyPress>(&input)) {
      if (is_suspend_key(*key)) {
        suspend();
      } else if (Keyboard::is_ctrl_break(*key)) {
        keyboard_->press(*key);
      } else {
        (void)held_.hold(*key);  // full: the press is dropped
      }
    } else {
      probe_.take(std::get<TerminalReply>(input));
    }
  }
  inputs_.clear();
  held_.hand_over(*keyboard_);
  has_synchronized_output_.store(probe_.has_synchronized_output());
  apply_protocol();
}

// The progressive protocol where the terminal has it, else modifyOtherKeys;
// a late answer may still switch from the second to the first.
void Terminal::apply_protocol() {
  KeyProtocol wanted = probe_.protocol();
  if (wanted == KeyProtocol::undecided || wanted == applied_protocol_) return;
  std::lock_guard lock(output_mutex_);
  if (applied_protocol_ == KeyProtocol::modify_other_keys) modes_.remove_latest("modifyOtherKeys");
  if (wanted == KeyProtocol::progressive) {
    modes_.set("keyboard protocol", "\x1b[>" + std::to_string(keyboard_protocol_flags) + "u", "\x1b[<u");
  } else {
    modes_.set("modifyOtherKeys", "\x1b[>4;2m", "\x1b[>4m");
  }
  applied_protocol_ = wanted;
}

// Ctrl-Z or SIGTSTP: the terminal is left as for an end, the process stops
// until continued, then every mode is set again and the screen redrawn.
void Terminal::suspend() {
  {
    std::lock_guard lock(output_mutex_);
    leave(Placement::below_page);
    device_.suspend_process();
    modes_.redo();
  }
  is_repaint_due_.store(true);
  keyboard_->post_event();
}

// Continued after a stop the program did not make itself (SIGSTOP): the
// shell may have changed the line, so raw mode and the hidden cursor are
// set again and the screen redrawn.
void Terminal::resume_after_continue() {
  {
    std::lock_guard lock(output_mutex_);
    if (modes_.depth() >= raw_line_depth) {
      device_.enter_raw_mode();
      device_.write(hidden_cursor);
    }
  }
  is_repaint_due_.store(true);
  keyboard_->post_event();
}

bool Terminal::claim_end() {
  std::lock_guard lock(end_mutex_);
  if (has_ended_) {
    is_stopping_.store(true);
    return false;
  }
  has_ended_ = true;
  return true;
}

void Terminal::end_by_signal(int signal) {
  if (!claim_end()) return;  // the program is ending already
  std::unique_lock lock(output_mutex_, std::defer_lock);
  // A write stuck on a stopped terminal must not keep the process alive.
  (void)lock.try_lock_for(end_lock_wait);
  leave_quietly(Placement::below_page);
  device_.end_process(128 + signal);
  is_stopping_.store(true);  // nothing more is read once the run has ended
}

// The terminal is gone: nothing can be shown or awaited, only the line
// settings put back as far as the system still allows.
void Terminal::end_by_hang_up(bool is_reader_thread) {
  if (!claim_end()) return;
  // Found by a write of the program thread: the reader, which may have met
  // the hang-up too and stopped, is joined first, so that the process never
  // ends with a thread left unjoined.
  if (!is_reader_thread) stop_reader();
  std::unique_lock lock(output_mutex_, std::defer_lock);
  (void)lock.try_lock_for(end_lock_wait);
  undo_every_mode();
  device_.end_process(128 + SIGHUP);
  is_stopping_.store(true);
}

void Terminal::stop_reader() {
  if (!reader_.joinable()) return;
  is_stopping_.store(true);
  device_.wake();
  reader_.join();
}

void Terminal::write_out(std::string_view bytes) {
  {
    std::lock_guard lock(output_mutex_);
    try {
      device_.write(bytes);
      return;
    } catch (const TerminalHangUp&) {
    }
  }
  end_by_hang_up(false);
}

void Terminal::check_failure() {
  std::lock_guard lock(failure_mutex_);
  if (reader_failure_) std::rethrow_exception(reader_failure_);
}

void Terminal::present(const Page& visible) {
  check_failure();
  if (is_repaint_due_.exchange(false)) renderer_.forget_screen();
  renderer_.set_synchronized(has_synchronized_output_.load());
  std::string bytes = renderer_.render(visible, unpack(size_.load()));
  shows_page_.store(renderer_.shows_page());
  if (!bytes.empty()) write_out(bytes);
}

void Terminal::wait_for_input(Keyboard& keyboard, std::uint64_t seen) {
  check_failure();
  keyboard.wait_for_event(seen);
  check_failure();
}

void Terminal::finish(const Page& last, bool blank_screen) {
  if (!claim_end()) return;
  stop_reader();
  try {
    if (blank_screen) {
      device_.write(std::string(clear_all) + "\x1b[H");
    } else {
      present(last);
    }
    leave(blank_screen ? Placement::top_left : Placement::below_page);
  } catch (const TerminalHangUp&) {
    undo_every_mode();
  }
}

void Terminal::restore() noexcept {
  {
    std::lock_guard lock(end_mutex_);
    has_ended_ = true;
  }
  stop_reader();
  if (modes_.depth() == 0) return;
  leave_quietly(Placement::below_page);
}

// Takes back every mode but the raw line, puts the cursor where the shell's
// prompt belongs, waits for replies still on their way, and then puts the
// line settings back (dropping any input left unread).
void Terminal::leave(Placement placement) {
  try {
    modes_.undo_to(std::min(modes_.depth(), raw_line_depth));
    std::string place = "\x1b[0m";
    if (placement == Placement::top_left) {
      place += "\x1b[H";
    } else {
      place += shows_page_.load() ? "\x1b[25;1H\r\n" : "\r\n";
    }
    device_.write(place);
    drain_replies();
  } catch (...) {
    modes_.undo_to(0);
    throw;
  }
  modes_.undo_to(0);
}

// An end that must not fail: when leaving in order fails, at least every
// mode is taken back.
void Terminal::leave_quietly(Placement placement) noexcept {
  try {
    leave(placement);
  } catch (...) {
    undo_every_mode();
  }
}

void Terminal::undo_every_mode() noexcept {
  try {
    modes_.undo_to(0);
  } catch (...) {
  }
}

void Terminal::drain_replies() {
  std::int64_t now = device_.now_ms();
  std::int64_t deadline;
  if (probe_.answers_queries()) {
    device_.write(CapabilityProbe::device_attributes_query);
    probe_.note_device_attributes_query();
    deadline = now + drain_timeout_ms;
  } else if (probe_.may_still_answer(now)) {
    deadline = probe_.deadline_ms().value_or(now);
  } else {
    return;  // a terminal that never answered is not waited for
  }
  while (probe_.unanswered() > 0) {
    now = device_.now_ms();
    if (now >= deadline) break;
    DeviceEvent event = device_.wait(static_cast<int>(deadline - now));
    if (event.kind == DeviceEvent::Kind::hang_up) break;
    if (event.kind != DeviceEvent::Kind::input) continue;
    decoder_.feed(event.bytes, now, inputs_);
    for (const TerminalInput& input : inputs_)
      if (const TerminalReply* r = std::get_if<TerminalReply>(&input)) probe_.take(*r);
    inputs_.clear();  // keys typed now come too late for the program
  }
}

}  // namespace corvale
