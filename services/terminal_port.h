// What the console needs from the terminal it runs on.
//
// The console keeps its screen as cells and its keys as a trap table; a port
// shows the visible page and brings key presses in (by calling
// `Keyboard::press`, from any thread). A real terminal back end and the
// fakes of the tests implement it.
#pragma once

#include <cstdint>

#include "services/text_screen.h"

namespace corvale {

class Keyboard;

class TerminalPort {
 public:
  // Shows the page, sending only what differs from what is shown.
  virtual void present(const Page& visible) = 0;
  // Blocks until the keyboard's event count differs from `seen` (a press,
  // a resize or a signal); called when the program has nothing else to do.
  virtual void wait_for_input(Keyboard& keyboard, std::uint64_t seen) = 0;
  // What the terminal shows may no longer be the page (another program
  // wrote to it): the next `present` sends the whole page again.
  virtual void repaint() {}
  // Ends the session with the terminal: the last page stays shown (or the
  // screen is blanked when the display mode was changed during the run),
  // the cursor shows again and every terminal setting is restored.
  virtual void finish(const Page& last, bool blank_screen) = 0;

 protected:
  ~TerminalPort() = default;
};

}  // namespace corvale
