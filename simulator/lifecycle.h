// The program's lifecycle: start-up, the endless main loop, the error path
// and the exit.
//
// Start-up runs in a fixed order; then each pass installs the error path,
// solves the plant, grades the alarms and draws the main screen, and goes
// straight back to its head. Every step begins with a polling point. A
// failing step abandons whatever runs and goes to `report_compute_failure`;
// the run ends through `end_run`, whose `RunEnd` `start_program` turns into
// the exit status.
#pragma once

#include <functional>
#include <string_view>

#include "simulator/program.h"

namespace corvale {

// The 17 characters written in front of the version text on the exit line.
inline constexpr std::string_view owner_text = "CORVALE simulator";
static_assert(owner_text.size() == 17);
inline constexpr std::string_view program_version = "4-28-94";

// Runs the program to its end and returns the exit status.
int start_program(Program& p);

// Runs `body` as the program's top level: a failure of any step is routed
// to the error target (once; a failure with none installed, or met while one
// is handled, ends the run with a failure line), and the end of the run
// gives the exit status.
int run_guarded(Program& p, const std::function<void()>& body);

[[noreturn]] void run_main_loop(Program& p);
[[noreturn]] void report_compute_failure(Program& p);
[[noreturn]] void exit_program(Program& p);

// One pass of the main loop, from the installation of the error path to the
// last item of the main screen.
void run_pass(Program& p);

}  // namespace corvale
