// The presses that arrived together and wait to be handed over to the
// keyboard service one at a time, oldest first.
//
// The store is fixed: `capacity` presses (a paste of several thousand keys
// fits). A press that finds it full is dropped, as a full type-ahead drops
// a key; memory never grows. Ctrl-Break, Ctrl-Z and the terminal's replies
// never wait here, so nothing held can delay them.
#pragma once

#include <array>
#include <cstddef>

#include "services/keyboard.h"

namespace corvale {

class HeldPresses {
 public:
  static constexpr std::size_t capacity = 8192;

  // Keeps `key` behind the others; false if it was dropped.
  bool hold(KeyPress key) {
    if (count_ == capacity) return false;
    presses_[(head_ + count_) % capacity] = key;
    ++count_;
    return true;
  }

  // Hands the held presses over, each once the program has done with the
  // one before it (`Keyboard::can_take_next`), for as long as it has.
  void hand_over(Keyboard& keyboard) {
    while (count_ > 0 && keyboard.can_take_next()) {
      KeyPress key = presses_[head_];
      head_ = (head_ + 1) % capacity;
      --count_;
      keyboard.hand_over(key);
    }
  }

  std::size_t size() const { return count_; }

 private:
  std::array<KeyPress, capacity> presses_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace corvale
