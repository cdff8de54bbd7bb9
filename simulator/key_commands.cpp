#include "simulator/key_commands.h"

#include <array>
#include <cfloat>

#include "simulator/help_pages.h"
#include "simulator/lifecycle.h"
#include "simulator/training_session.h"
#include "model/figures.h"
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

// The steps are the plant's; the limits and floors those the plant state
// carries, so a press reads both afresh.
InputStep step_down(const Program& p, const OperatorInput& input, float amount) {
  const InputLimits& l = limits_of(p.plant.limits, input);
  return {input.field, StepOp::subtract, amount, input.is_lowest_excluded ? Limit::at_or_below : Limit::below,
          l.lowest, l.key_floor};
}
InputStep step_up(const Program& p, const OperatorInput& input, float amount) {
  const InputLimits& l = limits_of(p.plant.limits, input);
  return {input.field, StepOp::add, amount, l.highest == FLT_MAX ? Limit::none : Limit::above, l.highest, l.highest};
}

constexpr const OperatorInput& power = operator_input_named("power_level");
constexpr const OperatorInput& intake = operator_input_named("intake_temp_f");
constexpr const OperatorInput& cleanliness = operator_input_named("cleanliness");
constexpr const OperatorInput& recirc = operator_input_named("recirc_frac");
constexpr const OperatorInput& hotwell = operator_input_named("hotwell_dev_f");
constexpr const OperatorInput& air_leak = operator_input_named("vacuum_loss_inhg");

InputStep power_down(const Program& p) { return step_down(p, power, p.plant_data.keys.power_level_step); }
InputStep power_up(const Program& p) { return step_up(p, power, p.plant_data.keys.power_level_step); }
InputStep circ_down(const Program& p) {
  return {&PlantState::circ_gpm, StepOp::multiply, p.plant_data.keys.circ_gpm_down_factor, Limit::none, 0, 0};
}
InputStep circ_up(const Program& p) {
  return {&PlantState::circ_gpm, StepOp::multiply, p.plant_data.keys.circ_gpm_up_factor, Limit::none, 0, 0};
}
InputStep intake_down(const Program& p) { return step_down(p, intake, p.plant_data.keys.intake_temp_f_step); }
InputStep intake_up(const Program& p) { return step_up(p, intake, p.plant_data.keys.intake_temp_f_step); }
InputStep cleanliness_down(const Program& p) { return step_down(p, cleanliness, p.plant_data.keys.cleanliness_step); }
InputStep cleanliness_up(const Program& p) { return step_up(p, cleanliness, p.plant_data.keys.cleanliness_step); }
// The floor is the design value, so the recirculation fraction never
// becomes 0.
InputStep recirc_down(const Program& p) { return step_down(p, recirc, p.plant_data.keys.recirc_frac_step); }
InputStep recirc_up(const Program& p) { return step_up(p, recirc, p.plant_data.keys.recirc_frac_step); }
InputStep hotwell_down(const Program& p) { return step_down(p, hotwell, p.plant_data.keys.hotwell_dev_f_step); }
InputStep hotwell_up(const Program& p) { return step_up(p, hotwell, p.plant_data.keys.hotwell_dev_f_step); }
InputStep air_leak_up(const Program& p) { return step_up(p, air_leak, p.plant_data.keys.vacuum_loss_inhg_step); }
InputStep air_leak_down(const Program& p) { return step_down(p, air_leak, p.plant_data.keys.vacuum_loss_inhg_step); }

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
template <InputStep (*step_of)(const Program&)>
void step_input(Program& p) {
  const InputStep step = step_of(p);
  Console& c = p.console;
  Single& value = p.plant.*step.field;
  c.poll_traps();
  if (is_set_by_scenario(p, step.field)) {
    refuse_key(p, step.field);
    return;
  }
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
void end_program(Program& p) {
  p.is_ended_by_exit_key = true;
  exit_program(p);
}
// The scenario's inputs are no design parameters: they keep the row's.
void reset_design(Program& p) {
  reset_design_parameters(p.plant, p.plant_data, p.host);
  restore_scenario_inputs(p);
}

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

void arm_scenario_keys(Program& p) {
  Console& c = p.console;
  const char definition[3] = {defined_shift_flags, static_cast<char>(scan::key_p), defined_ignore_flags};
  c.poll_traps();
  c.define_key(freeze_trap, std::string_view(definition, 3));
  c.poll_traps();
  c.set_key_handler(freeze_trap, [&p] { toggle_scenario_freeze(p); });
  c.poll_traps();
  c.enable_key(freeze_trap);
}

void refresh_screen(Program& p) {
  Console& c = p.console;
  c.poll_traps();
  c.clear_screen();
  // On a terminal the page alone is cleared; what other programs wrote
  // there goes only when the whole page is sent again.
  c.repaint_terminal();
}

}  // namespace corvale
