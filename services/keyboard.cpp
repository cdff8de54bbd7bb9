#include "services/keyboard.h"

#include "services/text_screen.h"

namespace corvale {

namespace {

constexpr std::uint32_t defined_bit = 1u << 24;

// Scan codes trapped on the code alone, with their trap numbers.
int fixed_trap(std::uint8_t scan_code) {
  if (scan_code >= scan::f1 && scan_code <= scan::f10) return scan_code - scan::f1 + 1;
  switch (scan_code) {
    case scan::up: return 11;
    case scan::left: return 12;
    case scan::right: return 13;
    case scan::down: return 14;
    case scan::f11: return 30;
    case scan::f12: return 31;
    default: return 0;
  }
}

bool is_modifier_or_lock(std::uint8_t scan_code) {
  switch (scan_code) {
    case scan::ctrl: case scan::left_shift: case scan::right_shift: case scan::alt:
    case scan::caps_lock: case scan::num_lock: case scan::scroll_lock:
      return true;
    default:
      return false;
  }
}

// Either Shift bit counts as both.
std::uint8_t widen_shift(std::uint8_t flags) {
  return (flags & key_flag::both_shifts) ? flags | key_flag::both_shifts : flags;
}

void check_trap(int trap, int low, int high, const char* where) {
  if (trap < low || trap > high) throw Failure{failure_illegal_function_call, where};
}

}  // namespace

bool Keyboard::is_ctrl_break(KeyPress key) {
  std::uint8_t flags = widen_shift(key.flags & ~key_flag::insert);
  return key.scan_code == scan::scroll_lock && (flags & key_flag::shift_ctrl_alt) == key_flag::ctrl;
}

void Keyboard::press(KeyPress key) {
  record(key, false);
  post_event();
}

void Keyboard::hand_over(KeyPress key) {
  record(key, true);
  post_event();
}

// Classifies the press. Whether the program has done with a handed-over
// press is decided while the lock is held, so that no action can begin or
// end unseen in between.
void Keyboard::record(KeyPress key, bool is_handed_over) {
  std::unique_lock lock(trap_mutex_);
  if (is_ctrl_break(key)) {
    ctrl_break_.store(true, std::memory_order_release);
    return;
  }
  int trap = fixed_trap(key.scan_code);
  if (!trap || !is_watched(trap)) trap = match_defined(key.scan_code, widen_shift(key.flags & ~key_flag::insert));
  if (trap) set_pending(trap);
  if (is_handed_over) is_awaiting_.store(!is_idle(), std::memory_order_release);
  lock.unlock();
  if (!trap && !is_modifier_or_lock(key.scan_code) && (key.scan_code || key.char_code))
    queue_keystroke(Keystroke{key.char_code, key.scan_code});
}

// The program has done with the awaited press: the intake may hand over
// the next.
void Keyboard::release_awaited() {
  if (taken_waker_) taken_waker_();
}

// No trap due and no action running: nothing more can follow from the
// presses recorded so far.
bool Keyboard::is_idle() const {
  return due_trap_bits() == 0 && running_.load(std::memory_order_acquire) == 0;
}

bool Keyboard::is_watched(int trap) const {
  std::uint64_t enabled = flags_.load(std::memory_order_acquire) >> (32 + trap) & 1;
  return enabled || (running_.load(std::memory_order_acquire) >> trap & 1);
}

void Keyboard::set_pending(int trap) { flags_.fetch_or(std::uint64_t{1} << trap, std::memory_order_acq_rel); }

// Defined keys are tried in trap order; an entry that matches but is not
// watched lets the search go on.
int Keyboard::match_defined(std::uint8_t scan_code, std::uint8_t flags) const {
  for (int trap = 15; trap <= 29; ++trap) {
    std::uint32_t m = matches_[trap].load(std::memory_order_acquire);
    if (!(m & defined_bit)) continue;
    std::uint8_t code = m >> 16 & 0xFF, required = m >> 8 & 0xFF, mask = m & 0xFF;
    if (code == scan_code && (flags & mask) == required && is_watched(trap)) return trap;
  }
  return 0;
}

void Keyboard::define_key(int trap, std::string_view key_spec) {
  check_trap(trap, 15, 29, "define_key");
  if (key_spec.size() != 2 && key_spec.size() != 3) throw Failure{failure_illegal_function_call, "define_key"};
  std::uint8_t required = widen_shift(static_cast<std::uint8_t>(key_spec[0]));
  std::uint8_t ignored = key_spec.size() == 3 ? static_cast<std::uint8_t>(key_spec[2]) & 0x7F : key_flag::scroll_lock;
  ignored = widen_shift(ignored);
  std::uint8_t mask = 0xFF ^ ignored;
  std::uint8_t code = static_cast<std::uint8_t>(key_spec[1]);
  std::uint32_t m = defined_bit | std::uint32_t{code} << 16 | std::uint32_t(required & mask) << 8 | mask;
  matches_[trap].store(m, std::memory_order_release);
}

void Keyboard::set_key_handler(int trap, KeyAction action) {
  check_trap(trap, 1, trap_count, "set_key_handler");
  actions_[trap] = std::move(action);
}

void Keyboard::enable_key(int trap) {
  check_trap(trap, 1, trap_count, "enable_key");
  std::lock_guard lock(trap_mutex_);
  if (is_running(trap)) return;  // the end of the running action enables it
  flags_.fetch_or(std::uint64_t{1} << (32 + trap), std::memory_order_acq_rel);
}

void Keyboard::disable_key(int trap) {
  check_trap(trap, 1, trap_count, "disable_key");
  std::lock_guard lock(trap_mutex_);
  flags_.fetch_and(~(std::uint64_t{1} << (32 + trap)), std::memory_order_acq_rel);
}

void Keyboard::reset() {
  std::lock_guard lock(trap_mutex_);
  is_awaiting_.store(false);  // its pending flag is gone
  flags_.store(0);
  running_.store(0);
  ctrl_break_.store(false);
  for (auto& m : matches_) m.store(0);
  for (auto& a : actions_) a = nullptr;
}

void Keyboard::begin_action(int trap) {
  std::lock_guard lock(trap_mutex_);
  running_.fetch_or(1u << trap, std::memory_order_acq_rel);
  std::uint64_t both = std::uint64_t{1} << trap | std::uint64_t{1} << (32 + trap);
  flags_.fetch_and(~both, std::memory_order_acq_rel);
}

// The end of the last running action, with nothing due, is where the
// program has done with the press handed over last.
void Keyboard::end_action(int trap) {
  bool is_done_with = false;
  {
    std::lock_guard lock(trap_mutex_);
    flags_.fetch_or(std::uint64_t{1} << (32 + trap), std::memory_order_acq_rel);
    running_.fetch_and(~(1u << trap), std::memory_order_acq_rel);
    if (is_awaiting_.load(std::memory_order_acquire) && is_idle()) {
      is_awaiting_.store(false, std::memory_order_release);
      is_done_with = true;
    }
  }
  if (is_done_with) release_awaited();
}

void Keyboard::queue_keystroke(Keystroke k) {
  std::lock_guard lock(queue_mutex_);
  if (queue_count_ == keystroke_queue_size) return;  // full: dropped
  queue_[(queue_head_ + queue_count_) % keystroke_queue_size] = k;
  ++queue_count_;
}

bool Keyboard::has_keystroke() const {
  std::lock_guard lock(queue_mutex_);
  return queue_count_ > 0;
}

std::string Keyboard::take_keystroke() {
  std::lock_guard lock(queue_mutex_);
  if (queue_count_ == 0) return {};
  Keystroke k = queue_[queue_head_];
  queue_head_ = (queue_head_ + 1) % keystroke_queue_size;
  --queue_count_;
  if (k.char_code) return std::string(1, static_cast<char>(k.char_code));
  return std::string{'\0', static_cast<char>(k.scan_code)};
}

void Keyboard::clear_queue() {
  std::lock_guard lock(queue_mutex_);
  queue_head_ = 0;
  queue_count_ = 0;
}

// Waiting, the program serves nothing: with no trap due, it has done with
// the press handed over last (a press of the key whose action waits, a help
// page asked for while it is shown, stays in its pending flag), and the
// next press may follow.
void Keyboard::wait_for_event(std::uint64_t seen) {
  bool is_done_with = false;
  {
    std::lock_guard lock(trap_mutex_);
    if (is_awaiting_.load(std::memory_order_acquire) && due_trap_bits() == 0) {
      is_awaiting_.store(false, std::memory_order_release);
      is_done_with = true;
    }
  }
  if (is_done_with) release_awaited();
  events_.wait(seen, std::memory_order_acquire);
}

void Keyboard::post_event() {
  events_.fetch_add(1, std::memory_order_acq_rel);
  events_.notify_all();
}

}  // namespace corvale
