#include "services/console.h"

namespace corvale {

void Console::start_console() {
  // The display is taken over as found; nothing is cleared. The queue of
  // ordinary keystrokes keeps whatever was typed ahead.
  screen.color = color_number(TextColor::light_grey);
  screen.active_page = 0;
  screen.visible_page = 0;
  keyboard.reset();
  error_target_ = nullptr;
  handling_failure_ = false;
  has_failed_ = false;
}

void Console::set_error_target(ErrorTarget target) {
  if (!error_target_) error_target_ = std::move(target);  // installing it again changes nothing
}

// The serving rule: the trap becomes running, its action runs to its end
// (serving further traps at its own polling points), then it is enabled
// again. Nothing is saved or restored around the action. A failure or the
// end of the run unwinds through here and leaves the trap running.
void Console::serve(int trap) {
  keyboard.begin_action(trap);
  ++served_;
  if (const KeyAction& action = keyboard.action(trap)) action();
  keyboard.end_action(trap);
}

void Console::write_text(std::string_view text) {
  if (keyboard.ctrl_break_requested()) ctrl_break_end();
  screen.write_text(text);
}

std::string Console::poll_key() {
  if (!keyboard.has_keystroke()) return {};
  if (keyboard.ctrl_break_requested()) ctrl_break_end();
  return keyboard.take_keystroke();
}

void Console::ctrl_break_end() {
  keyboard.clear_queue();
  end_run();
}

// The start mode comes back (blanking the screen) only on an end that is no
// failure: a failure's report must stay in view.
void Console::end_run() {
  if (port_) port_->finish(screen.visible(), screen.mode_changed && !has_failed_);
  throw RunEnd{has_failed_ ? 1 : 0};
}

void Console::present() {
  if (port_) port_->present(screen.visible());
}

void Console::wait_for_input(std::uint64_t seen) {
  if (!port_) return;
  port_->present(screen.visible());
  port_->wait_for_input(keyboard, seen);
}

}  // namespace corvale
