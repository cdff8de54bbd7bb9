// The terminal's modes as the program changed them, each with its undo.
//
// Every change the back end makes to the terminal (raw line settings, the
// hidden cursor, the keyboard protocol pushed, modifyOtherKeys set) is made
// through `set`, which writes it and pushes its undo; `undo_to` takes the
// changes back in reverse order. The normal end, the failure path and the
// signal path all leave the terminal through the same list, so no way out
// can forget a mode. A list that has been undone can be set again (after a
// suspension) by `redo`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "services/terminal/terminal_device.h"

namespace corvale {

class TerminalModes {
 public:
  explicit TerminalModes(TerminalDevice& device) : device_(device) {}

  // Puts the line into raw mode; undone by restoring the settings found.
  void set_raw_line();
  // Writes `set` and remembers `undo`, which is written when the change is
  // taken back. `name` identifies the change for `is_set` and `remove`.
  void set(std::string_view name, std::string set, std::string undo);

  bool is_set(std::string_view name) const;
  // Takes back the change `name` if it is the latest one.
  void remove_latest(std::string_view name);

  // Takes back the changes made after the first `depth`, latest first. A
  // change that fails to be taken back does not stop the others; the first
  // failure is thrown afterwards.
  void undo_to(std::size_t depth);
  std::size_t depth() const { return active_; }

  // Makes again the changes that `undo_to` took back.
  void redo();

 private:
  struct Change {
    std::string name;
    std::string set;   // bytes that make it; empty for the line settings
    std::string undo;  // bytes that take it back
    bool is_line = false;
  };
  void apply(const Change& c);

  TerminalDevice& device_;
  std::vector<Change> changes_;
  std::size_t active_ = 0;  // changes_[0, active_) are in force
};

}  // namespace corvale
