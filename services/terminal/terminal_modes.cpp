/*
 * Keeps the changes in the order they were made, with active_ marking how many are in force.
 * Undoing lowers that count but leaves the entries stored, so redo can raise it again and send the
 * same bytes. Adding or removing a change cuts off entries beyond the count, which redo can then
 * no longer reach.
 */
#include "services/terminal/terminal_modes.h"

#include <exception>

namespace corvale {

void TerminalModes::apply(const Change& c) {
  if (c.is_line) {
    device_.enter_raw_mode();
  } else {
    device_.write(c.set);
  }
}

void TerminalModes::set_raw_line() {
  changes_.resize(active_);
  changes_.push_back(Change{"raw line", {}, {}, true});
  apply(changes_.back());
  ++active_;
}

void TerminalModes::set(std::string_view name, std::string set, std::string undo) {
  changes_.resize(active_);
  changes_.push_back(Change{std::string(name), std::move(set), std::move(undo), false});
  // Counted before the write: a change half sent is still taken back.
  ++active_;
  apply(changes_.back());
}

bool TerminalModes::is_set(std::string_view name) const {
  for (std::size_t i = 0; i < active_; ++i)
    if (changes_[i].name == name) return true;
  return false;
}

void TerminalModes::remove_latest(std::string_view name) {
  if (active_ == 0 || changes_[active_ - 1].name != name) return;
  --active_;
  device_.write(changes_[active_].undo);
  changes_.resize(active_);
}

void TerminalModes::undo_to(std::size_t depth) {
  std::exception_ptr first_failure;
  while (active_ > depth) {
    // Counted down before the attempt, so an undo that throws is not tried again by a later call.
    // With three changes and depth 1, entries 2 and 1 are undone and entry 0 stays.
    --active_;
    const Change& c = changes_[active_];
    try {
      if (c.is_line) {
        device_.restore_line_settings();
      } else {
        device_.write(c.undo);
      }
    } catch (...) {
      if (!first_failure) first_failure = std::current_exception();
    }
  }
  if (first_failure) std::rethrow_exception(first_failure);
}

void TerminalModes::redo() {
  while (active_ < changes_.size()) {
    ++active_;
    apply(changes_[active_ - 1]);
  }
}

}  // namespace corvale
