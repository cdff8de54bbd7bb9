// The keyboard service: trapped keys and the queue of ordinary keystrokes.
//
// Every press is classified as it arrives, in this order: Ctrl-Break (sets
// the request), function and cursor keys (traps 1 to 14, 30, 31, by scan code
// alone), keys defined by `define_key` (traps 15 to 29, by scan code and
// flags), and otherwise the queue of ordinary keystrokes (15 at most; a
// sixteenth is dropped).
//
// Presses may come from another thread. Each record is one indivisible
// update: the pending and enabled flags of all traps share one atomic word
// (pending of trap n in bit n, enabled in bit 32 + n), which is also the
// summary that an idle `due_trap` tests with a single load. A press and a
// change of a trap's state (enable, begin and end of its action) hold
// `trap_mutex_`, so a press never sees a trap half way between enabled and
// running; the idle test takes no lock. Trap actions are never run here:
// the console runs them at its polling points.
//
// Presses that a terminal delivers together (a paste, keys sent by a
// script, auto-repeat over a slow link) must each count, in order, as
// presses made one at a time do. The intake therefore hands such presses
// over one at a time: `hand_over` records a press as `press` does and, until
// the program has done with it, holds the next back (`can_take_next`). The
// program has done with a press once no trap is due and either no action
// runs (the press's own action has ended, with every action it led to) or
// the program waits for input (a help page waits for a keystroke; a press of
// its own key then stays in the pending flag of the running action, as one
// made during the action does). So the next press of a burst is never
// served inside the action of the one before. A press that finds the
// program idle (queued or dropped while nothing runs) is done with at once;
// Ctrl-Break always is. A press that arrives on its own, with nothing held
// back, is recorded at once, also while an action runs. The waker given to
// `set_taken_waker` is called on the program thread when a held-back press
// has been done with, so that the intake can hand over the next.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "services/key_press.h"

namespace corvale {

constexpr int trap_count = 31;  // trap numbers 1 to 31
constexpr int keystroke_queue_size = 15;

using KeyAction = std::function<void()>;

// One keystroke of the queue: character code and scan code.
struct Keystroke {
  std::uint8_t char_code;
  std::uint8_t scan_code;
};

class Keyboard {
 public:
  // Key intake; any thread.
  void press(KeyPress key);
  // Key intake of presses that arrived together; one thread at a time.
  void hand_over(KeyPress key);
  bool can_take_next() const { return !is_awaiting_.load(std::memory_order_acquire); }
  // Called once before presses are handed over; the waker must not block.
  void set_taken_waker(std::function<void()> waker) { taken_waker_ = std::move(waker); }

  // Ctrl-Break: Break (Scroll Lock) with Ctrl as the only one of Shift, Ctrl
  // and Alt held.
  static bool is_ctrl_break(KeyPress key);

  // Trap table; program thread.
  void define_key(int trap, std::string_view key_spec);
  void set_key_handler(int trap, KeyAction action);
  void enable_key(int trap);
  void disable_key(int trap);
  void reset();  // clears every trap, the request and the definitions; keeps the queue

  // The lowest trap that is both pending and enabled, or 0.
  int due_trap() const {
    std::uint64_t due = due_trap_bits();
    return due ? __builtin_ctzll(due) : 0;
  }
  // Bit n set: trap n is both pending and enabled.
  std::uint64_t due_trap_bits() const {
    std::uint64_t w = flags_.load(std::memory_order_acquire);
    return w & (w >> 32) & 0xFFFFFFFEu;
  }
  // Serving a trap: it becomes running (and so still watched) before its
  // pending and enabled flags clear; at the end it is enabled again before
  // running clears.
  void begin_action(int trap);
  void end_action(int trap);
  const KeyAction& action(int trap) const { return actions_[trap]; }

  bool is_pending(int trap) const { return flags_.load() >> trap & 1; }
  bool is_enabled(int trap) const { return flags_.load() >> (32 + trap) & 1; }
  bool is_running(int trap) const { return running_.load() >> trap & 1; }

  // Queue of ordinary keystrokes.
  bool has_keystroke() const;
  std::string take_keystroke();  // "" if empty; one char, or NUL and scan code
  void clear_queue();

  bool ctrl_break_requested() const { return ctrl_break_.load(std::memory_order_acquire); }

  // Counts every press (and any other wake-up a back end posts), so that a
  // waiting program can block until something arrives.
  std::uint64_t event_count() const { return events_.load(std::memory_order_acquire); }
  void post_event();
  // Blocks until the event count differs from `seen`; program thread.
  // Waiting with no trap due, the program has done with the press handed
  // over last.
  void wait_for_event(std::uint64_t seen);

 private:
  void record(KeyPress key, bool is_handed_over);
  void release_awaited();
  bool is_idle() const;
  bool is_watched(int trap) const;
  void set_pending(int trap);
  int match_defined(std::uint8_t scan_code, std::uint8_t flags) const;
  void queue_keystroke(Keystroke k);

  mutable std::mutex trap_mutex_;
  std::atomic<std::uint64_t> flags_{0};
  std::atomic<std::uint32_t> running_{0};
  std::atomic<bool> ctrl_break_{false};
  std::atomic<std::uint64_t> events_{0};
  // A press handed over that the program has not done with yet; set and
  // cleared under trap_mutex_.
  std::atomic<bool> is_awaiting_{false};
  std::function<void()> taken_waker_;
  // Stored match of traps 15 to 29: bit 24 defined, bits 16-23 scan code,
  // bits 8-15 required flags, bits 0-7 mask. Atomic so that the intake may
  // read a definition while the program stores it.
  std::array<std::atomic<std::uint32_t>, trap_count + 1> matches_{};
  std::array<KeyAction, trap_count + 1> actions_{};

  mutable std::mutex queue_mutex_;
  std::array<Keystroke, keystroke_queue_size> queue_{};
  int queue_head_ = 0;
  int queue_count_ = 0;
};

}  // namespace corvale
