#include "simulator/lifecycle.h"

#include <cstdio>
#include <cstring>

#include "simulator/key_commands.h"
#include "simulator/main_screen.h"
#include "simulator/training_session.h"
#include "model/plant_pass.h"

namespace corvale {

namespace {

// A failure that is not routed to the error path: a line end, then the
// failure's number and where it occurred in light grey, and the end.
[[noreturn]] void end_with_uncaught_failure(Console& c, int code, const char* where) {
  char line[81];
  std::snprintf(line, sizeof line, "Failure %d in %.60s", code, where);
  c.note_failure();
  c.end_line();
  c.set_color(TextColor::light_grey);
  c.write_text(line);
  c.end_run();
}

// Routes a failed step to the error target, once; a failure with no target
// installed, or one met while a failure is handled, is not routed.
[[noreturn]] void handle_failure(Program& p, int code, const char* where) {
  Console& c = p.console;
  if (!c.error_target() || c.is_handling_failure()) end_with_uncaught_failure(c, code, where);
  try {
    c.error_target()();
  } catch (const Failure& f) {
    end_with_uncaught_failure(c, f.code, f.where);
  }
  end_with_uncaught_failure(c, failure_illegal_function_call, "error path");  // the target returned
}

[[noreturn]] void start_up_and_run(Program& p) {
  Console& c = p.console;
  PlantState& s = p.plant;
  c.start_console();
  s = PlantState{};
  c.poll_traps();
  p.version_text = program_version;
  reset_design_parameters(s, p.plant_data, p.host);
  load_curve_constants(s, p.plant_data, p.host);
  arm_key_commands(p);
  if (p.session) {
    if (p.session->scenario) arm_scenario_keys(p);
    begin_session(p);
  }
  run_main_loop(p);
}

bool pass_changed_anything(const Program& p, std::uint64_t served_before) {
  return p.console.served_count() != served_before ||
         std::memcmp(&p.plant, &p.plant_at_pass_start, sizeof(PlantState)) != 0 ||
         !(p.console.screen == p.screen_at_pass_start);
}

}  // namespace

int start_program(Program& p) {
  const int status = run_guarded(p, [&p] { start_up_and_run(p); });
  if (p.session) end_session(p);
  return status;
}

int run_guarded(Program& p, const std::function<void()>& body) {
  try {
    try {
      body();
    } catch (const Failure& f) {
      handle_failure(p, f.code, f.where);
    }
  } catch (const RunEnd& end) {
    return end.status;
  }
  return 0;  // the body returned: not a way the program ends
}

void run_pass(Program& p) {
  Console& c = p.console;
  c.poll_traps();
  c.set_error_target([&p] { report_compute_failure(p); });
  MainScreen screen(p);
  run_plant_pass(p.plant, p.host, screen);
  // Last, so that a clearing of the screen during the pass (the first
  // pass's baseline) leaves it standing.
  if (p.session && p.session->scenario) draw_scenario_line(p);
}

// The loop never pauses for its own sake. But a pass that served no key and
// left the plant and every page as it found them would be followed by an
// identical pass, so the loop then blocks until input arrives instead; what
// the screen shows and how keys act are the same as with an endless loop.
void run_main_loop(Program& p) {
  Console& c = p.console;
  for (;;) {
    std::uint64_t events_before = c.keyboard.event_count();
    std::uint64_t served_before = c.served_count();
    p.plant_at_pass_start = p.plant;
    p.screen_at_pass_start = c.screen;
    if (p.session) advance_session(p);
    run_pass(p);
    if (pass_changed_anything(p, served_before)) {
      c.present();
    } else {
      if (p.session) arm_session_wake(p);
      c.wait_for_input(events_before);
    }
  }
}

void report_compute_failure(Program& p) {
  Console& c = p.console;
  c.poll_traps();
  c.set_handling_failure();
  c.poll_traps();
  c.locate(24, 1);
  c.poll_traps();
  c.write_text("Unable to compute!");
  c.end_line();
  exit_program(p);
}

void exit_program(Program& p) {
  Console& c = p.console;
  c.poll_traps();
  c.set_color(TextColor::light_green);
  if (p.session && p.session->scenario) {
    // The scenario's line goes, so that the exit line stands alone.
    c.poll_traps();
    c.locate(scenario_line_row, 1);
    c.poll_traps();
    c.write_text(std::string(scenario_line_length, ' '));
  }
  c.poll_traps();
  c.locate(25, 1);
  c.poll_traps();
  c.write_text("Program ended.");
  c.poll_traps();
  c.locate(25, 56);
  c.poll_traps();
  c.write_text(owner_text);
  c.write_text(p.version_text);
  c.poll_traps();
  c.end_run();
}

}  // namespace corvale
