// The program: the one plant state, the console and the constant texts,
// alive from start-up to the end of the run.
#pragma once

#include <string>

#include "model/plant_data.h"
#include "model/plant_host.h"
#include "model/plant_state.h"
#include "services/console.h"

namespace corvale {

struct TrainingSession;

// The plant model's view of the console: each model step begins with a
// polling point, and the model's screen writes go to the active page.
class ConsoleHost final : public PlantHost {
 public:
  explicit ConsoleHost(Console& console) : console_(console) {}
  void step() override { console_.poll_traps(); }
  void locate(int row, int col) override { console_.locate(row, col); }
  void write_text(std::string_view text) override { console_.write_text(text); }
  void clear_screen() override { console_.clear_screen(); }

 private:
  Console& console_;
};

struct Program {
  explicit Program(Console& c) : console(c), host(c) {}

  Console& console;
  ConsoleHost host;
  PlantState plant{};
  PlantData plant_data{};   // the station the plant state is made from: the built-in one, or `--plant`'s
  std::string version_text;  // the exit line's version text, as the screen has it (not what --version prints)
  // The scenario and the record of a training session; none without
  // `--scenario` or `--record`.
  TrainingSession* session = nullptr;
  // Set by Alt-X: the run was ended by the trainee, who is owed a debrief.
  bool is_ended_by_exit_key = false;

  // State at the head of the current pass, to tell an idle pass (one that
  // changed nothing, so the next would be identical) from a busy one.
  PlantState plant_at_pass_start{};
  TextScreen screen_at_pass_start{};
};

}  // namespace corvale
