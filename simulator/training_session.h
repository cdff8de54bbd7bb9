// A training session: a scenario that drives its inputs on its clock, the
// record of the session, or both. The program holds none without
// `--scenario` or `--record`, and then runs exactly as without this file.
//
// The clock is read at the head of each pass of the main loop: when it has
// crossed into a row, the row's inputs take effect there, as a key
// action's would. A new row, or a change of any input there (a key served
// during the last pass), ends the span of constant inputs and begins the
// next, and a finished span goes to the record and is kept for the
// debrief. Spans are measured in scenario time,
// so a frozen clock adds nothing to a span, and a span of no time (inputs
// changed while frozen or after the end) is not written. Without a
// scenario the clock runs at real time from the start and never ends.
//
// Row 25 shows the scenario while it runs: the row's label, the time into
// the scenario and its length ("14:35 of 24:00"), the speed and "FROZEN"
// while frozen; for a moment after a key of an input the scenario sets,
// that the key does nothing ("intake temperature is set by the
// scenario"); and at the end "Scenario ended: Alt-X for the debrief".
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/figures.h"
#include "simulator/scenario.h"
#include "simulator/scenario_clock.h"
#include "simulator/session_record.h"

namespace corvale {

struct Program;

inline constexpr std::string_view scenario_ended_text = "Scenario ended: Alt-X for the debrief";
inline constexpr std::string_view frozen_text = "FROZEN";
inline constexpr std::string_view set_by_scenario_text = " is set by the scenario";
inline constexpr int scenario_line_row = 25;
inline constexpr int scenario_line_length = 79;  // columns 1 to 79: the last column is never written
// How long row 25 says that a key does nothing, real time.
inline constexpr auto refusal_shown_for = std::chrono::seconds(2);
// Row 25's clock shows minutes; at high speeds it is redrawn at most this
// often, real time.
inline constexpr auto shortest_redraw_interval = std::chrono::milliseconds(50);

// A scenario's label is carried into the record up to this many bytes, so
// that a record's line stays far within the series reader's line limit.
inline constexpr std::size_t longest_recorded_label = 4096;

inline constexpr std::size_t input_count = std::size(operator_input_table);
using InputValues = std::array<float, input_count>;  // in the order of operator_inputs()

// A finished span, as the record holds it.
struct FlownSpan {
  InputValues inputs;  // in the order of operator_inputs()
  double hours;        // h
};

struct TrainingSession {
  std::optional<Scenario> scenario;        // none: a record of a session without a scenario
  std::unique_ptr<SessionRecord> record;   // none: no record
  ScenarioClock clock;
  std::function<RealTime()> now = RealClock::now;
  // Called with the real time the main loop must wake at, or none, before
  // it waits for input.
  std::function<void(std::optional<RealTime>)> wake_at;

  std::size_t row = 0;       // the scenario's row in force
  bool has_ended = false;    // the clock has reached the scenario's end
  // The span of constant inputs that runs.
  InputValues span_inputs{};
  double span_start_s = 0;
  std::string span_label;
  std::vector<FlownSpan> flown;  // every finished span, for the debrief
  // A key refused because the scenario sets its input.
  Single PlantState::*refused_field = nullptr;
  RealTime refusal_until{};
};

// The label of a span that begins `seconds` into the session in row `row`.
std::string span_label(const TrainingSession& session, double seconds);

// Row 25's text at `now`, scenario_line_length characters, and whether it
// is a note (in yellow: a refused key, the end) rather than the status (in
// light grey).
std::string scenario_line(const TrainingSession& session, RealTime now);
bool is_scenario_note(const TrainingSession& session, RealTime now);

// The inputs of the plant now.
InputValues current_inputs(const PlantState& s);

// Before the first pass: the clock starts, the first row's inputs take
// effect and the first span begins.
void begin_session(Program& p);
// At the head of a pass: a row the clock has crossed into takes effect,
// and a change of the inputs ends the span.
void advance_session(Program& p);
// The end of the run: the span that runs is finished. Once.
void end_session(Program& p);
// Row 25, drawn at the end of each pass while a scenario runs.
void draw_scenario_line(Program& p);
// Before the main loop waits: tells `wake_at` when the next row, the next
// minute of row 25 or the end of a refusal's note falls.
void arm_session_wake(Program& p);

// Whether the scenario sets the field, so that its keys do nothing.
bool is_set_by_scenario(const Program& p, Single PlantState::*field);
// A key of such an input was pressed: row 25 says so for a moment.
void refuse_key(Program& p, Single PlantState::*field);
// After the design inputs are restored (Alt-C): the scenario's stay.
void restore_scenario_inputs(Program& p);
// Alt-P: freezes the clock, or lets it run again.
void toggle_scenario_freeze(Program& p);

}  // namespace corvale
