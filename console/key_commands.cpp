#include "console/key_commands.h"

#include <array>

#include "console/help_pages.h"
#include "console/lifecycle.h"
#include "model/plant_solution.h"

namespace corvale {

namespace {

enum class StepOp { add, subtract, multiply };
enum class Limit { none, below, above, at_or_below };

// One press of a step key: the field changes once by a single-precision
// step or factor and is stored rounded to single; the limit test is then
// made on the stored value, strictly, and the limit value stored when it
// holds.
struct InputStep {
  Single PlantState::*field;
  StepOp op;
  float amount;  // step or factor
  Limit limit;   // test on the new value
  float bound;   // value the new value is compared with
  float stored;  // value stored when the test holds
};

constexpr InputStep power_down{&PlantState::power_level, StepOp::subtract, 0.001f, Limit::below, 0.25f, 0.25f};
constexpr InputStep power_up{&PlantState::power_level, StepOp::add, 0.001f, Limit::above, 1.05f, 1.05f};
constexpr InputStep circ_down{&PlantState::circ_gpm, StepOp::multiply, 0.99f, Limit::none, 0, 0};
constexpr InputStep circ_up{&PlantState::circ_gpm, StepOp::multiply, 1.01f, Limit::none, 0, 0};
constexpr InputStep intake_down{&PlantState::intake_temp_f, StepOp::subtract, 0.5f, Limit::below, 29, 29};
constexpr InputStep intake_up{&PlantState::intake_temp_f, StepOp::add, 0.5f, Limit::above, 100, 100};
constexpr InputStep cleanliness_down{&PlantState::cleanliness, StepOp::subtract, 0.01f, Limit::below, 0.4f, 0.4f};
constexpr InputStep cleanliness_up{&PlantState::cleanliness, StepOp::add, 0.01f, Limit::above, 1, 1};
// The floor is the design value, so the recirculation fraction never
// becomes 0.
constexpr InputStep recirc_down{&PlantState::recirc_frac, StepOp::subtract, 0.01f, Limit::at_or_below, 0, 0.00001f};
constexpr InputStep recirc_up{&PlantState::recirc_frac, StepOp::add, 0.01f, Limit::above, 1, 1};
constexpr InputStep hotwell_down{&PlantState::hotwell_dev_f, StepOp::subtract, 0.1f, Limit::below, 0, 0};
constexpr InputStep hotwell_up{&PlantState::hotwell_dev_f, StepOp::add, 0.1f, Limit::none, 0, 0};
constexpr InputStep air_leak_up{&PlantState::vacuum_loss_inhg, StepOp::add, 0.01f, Limit::none, 0, 0};
constexpr InputStep air_leak_down{&PlantState::vacuum_loss_inhg, StepOp::subtract, 0.01f, Limit::below, 0, 0};

Extended changed(Single value, const InputStep& step) {
  switch (step.op) {
    case StepOp::add: return value + step.amount;
    case StepOp::subtract: return value - step.amount;
    case StepOp::multiply: return value * step.amount;
  }
  return value;
}

bool limit_holds(Single value, const InputStep& step) {
  switch (step.limit) {
    case Limit::none: return false;
    case Limit::below: return value < step.bound;
    case Limit::above: return value > step.bound;
    case Limit::at_or_below: return value <= step.bound;
  }
  return false;
}

// The change, the limit test and the storing of the limit are three steps.
// The field is read afresh after each polling point, since an action served
// there (Alt-C) may have changed it.
template <const InputStep& step>
void step_input(Program& p) {
  Console& c = p.console;
  Single& value = p.plant.*step.field;
  c.poll_traps();
  value = changed(value, step);
  if (step.limit == Limit::none) return;
  c.poll_traps();
  if (!limit_holds(value, step)) return;
  c.poll_traps();
  value = step.stored;
}

void zero_gain_loss(Program& p) { capture_baseline(p.plant, p.host); }
void show_brief_page(Program& p) { show_help_page(p, 2); }
void show_additional_page(Program& p) { show_help_page(p, 3); }
void end_program(Program& p) { exit_program(p); }
void reset_design(Program& p) { reset_design_parameters(p.plant, p.host); }

constexpr std::array<KeyCommand, 20> commands = {{
    {1, 0, "F1", step_input<power_down>},
    {2, 0, "F2", step_input<power_up>},
    {3, 0, "F3", step_input<circ_down>},
    {4, 0, "F4", step_input<circ_up>},
    {5, 0, "F5", step_input<intake_down>},
    {6, 0, "F6", step_input<intake_up>},
    {7, 0, "F7", step_input<cleanliness_down>},
    {8, 0, "F8", step_input<cleanliness_up>},
    {9, 0, "F9", step_input<recirc_down>},
    {10, 0, "F10", step_input<recirc_up>},
    {15, scan::digit_1, "Alt-1", zero_gain_loss},
    {16, scan::key_h, "Alt-H", show_brief_page},
    {17, scan::key_x, "Alt-X", end_program},
    {18, scan::key_c, "Alt-C", reset_design},
    {19, scan::digit_2, "Alt-2", step_input<hotwell_down>},
    {20, scan::digit_3, "Alt-3", step_input<hotwell_up>},
    {21, scan::key_j, "Alt-J", show_additional_page},
    {22, scan::key_r, "Alt-R", refresh_screen},
    {23, scan::digit_4, "Alt-4", step_input<air_leak_up>},
    {24, scan::digit_5, "Alt-5", step_input<air_leak_down>},
}};

// Shift state Alt; Scroll Lock, Num Lock and Caps Lock ignored.
constexpr char defined_shift_flags = key_flag::alt;
constexpr char defined_ignore_flags = key_flag::locks;

}  // namespace

std::span<const KeyCommand> key_commands() { return commands; }

void arm_key_commands(Program& p) {
  Console& c = p.console;
  for (const KeyCommand& k : commands) {
    if (k.scan_code == 0) continue;
    const char definition[3] = {defined_shift_flags, static_cast<char>(k.scan_code), defined_ignore_flags};
    c.poll_traps();
    c.define_key(k.trap, std::string_view(definition, 3));
  }
  for (const KeyCommand& k : commands) {
    c.poll_traps();
    c.set_key_handler(k.trap, [&p, action = k.action] { action(p); });
  }
  for (const KeyCommand& k : commands) {
    c.poll_traps();
    c.enable_key(k.trap);
  }
}

void refresh_screen(Program& p) {
  Console& c = p.console;
  c.poll_traps();
  c.clear_screen();
}

}  // namespace corvale
