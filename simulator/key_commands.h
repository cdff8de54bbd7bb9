// The trapped keys and their actions.
//
// Twenty keys drive the simulator: F1 to F10 (traps 1 to 10, which the
// keyboard knows by scan code) step the five main inputs down and up; ten
// Alt keys (traps 15 to 24, defined here by scan code with Alt held, the
// lock keys ignored) step the hotwell deviation and the air leak, capture
// the baseline, restore the design, show the help pages, refresh the screen
// and end the program. The table is armed once at start-up and stays armed;
// actions run only at polling points, never from the key intake.
#pragma once

#include <cstdint>
#include <span>

#include "simulator/program.h"

namespace corvale {

struct KeyCommand {
  int trap;                  // 1-10: F1-F10; 15-24: keys defined by `arm_key_commands`
  std::uint8_t scan_code;    // defined keys: PC scan code held with Alt; 0 for F1-F10
  const char* name;          // the key as the README and the help pages name it
  void (*action)(Program&);  // run when the trap is served
};

// The table in trap-number order.
std::span<const KeyCommand> key_commands();

// Defines the keys of traps 15 to 24, then binds all twenty actions, then
// enables the twenty traps, each pass in trap-number order and each call a
// step of its own. A trap can be served from the step after its own enable.
void arm_key_commands(Program& p);

// Alt-R: clears the active page; the drawing that follows puts back only
// what belongs there. The terminal is sent the whole page again, which also
// wipes what other programs wrote on it.
void refresh_screen(Program& p);

// With a scenario: defines, binds and enables Alt-P (trap 25), which
// freezes the scenario's clock and lets it run again.
inline constexpr int freeze_trap = 25;
void arm_scenario_keys(Program& p);

}  // namespace corvale
