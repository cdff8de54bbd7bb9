/*
 * Cuts a session into spans of constant inputs, each kept in `flown` and sent to the record if
 * there is one. begin_session opens the first span, advance_session closes and opens spans as rows
 * pass or the plant's inputs change, and end_session closes the last. The clock, the current row
 * and the open span are shared through the TrainingSession. The other functions build the scenario
 * line, note refused keys and choose when the main loop must next wake.
 */
#include "simulator/training_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "simulator/program.h"

namespace corvale {

namespace {

constexpr double seconds_per_hour = 3600;
constexpr double seconds_per_minute = 60;

// Whole simulated seconds as "H:MM:SS" or, with `minutes_only`, "H:MM";
// held below 1e18 s (the length of a scenario of 1e269 hours is more).
std::string clock_text(double seconds, bool minutes_only) {
  // Clamped before the cast, since converting a double too large for long long is undefined.
  // 3725.9 becomes 3725, shown as "1:02:05" or "1:02".
  const long long whole = static_cast<long long>(std::floor(std::clamp(seconds, 0.0, 1e18)));
  char text[48];
  if (minutes_only)
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 3600, whole / 60 % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

std::string fitted(std::string text) {
  // Pads or cuts to one fixed length, so that a shorter text wipes out the longer one drawn before
  // it.
  text.resize(scenario_line_length, ' ');
  return text;
}

// The span that runs ends at `seconds` and goes to the record, unless it
// took no time.
void end_span(TrainingSession& session, double seconds) {
  // The span's start is left as it was, so a begin_span must follow before the next end_span, or
  // the same time would be counted twice.
  if (!(seconds > session.span_start_s)) return;
  const double hours = (seconds - session.span_start_s) / seconds_per_hour;
  session.flown.push_back({session.span_inputs, hours});
  if (session.record) session.record->write_span(session.span_label, session.span_inputs, hours);
}

// The label is made from `session.row` and the inputs are read from the plant, so both must
// already be those of the new span.
void begin_span(TrainingSession& session, const PlantState& s, double seconds) {
  session.span_inputs = current_inputs(s);
  session.span_start_s = seconds;
  session.span_label = span_label(session, seconds);
}

bool is_refusal_shown(const TrainingSession& session, RealTime now) {
  return session.refused_field && now < session.refusal_until;
}

}  // namespace

// "LABEL +H:MM:SS" into the row, or "+H:MM:SS" into the session for a row
// without a label or a session without a scenario.
std::string span_label(const TrainingSession& session, double seconds) {
  const ScenarioRow* row = session.scenario ? &session.scenario->rows[session.row] : nullptr;
  if (row && row->label.empty()) row = nullptr;
  // In a row that starts at 7200, second 9300 gives the row's label and "+0:35:00".
  std::string label = row ? row->label.substr(0, longest_recorded_label) + " " : std::string();
  label += '+';
  label += clock_text(row ? seconds - row->start_s : seconds, false);
  return label;
}

bool is_scenario_note(const TrainingSession& session, RealTime now) {
  return session.has_ended || is_refusal_shown(session, now);
}

std::string scenario_line(const TrainingSession& session, RealTime now) {
  // A refusal goes before the ended note, for as long as it lasts. Past both notes the scenario is
  // dereferenced, so a session without one must not get that far.
  if (is_refusal_shown(session, now))
    return fitted(std::string(input_words(session.refused_field)) + std::string(set_by_scenario_text));
  if (session.has_ended) return fitted(std::string(scenario_ended_text));
  const Scenario& scenario = *session.scenario;
  std::string text = scenario.rows[session.row].label.substr(0, 24);
  if (!text.empty()) text += "  ";
  text += clock_text(clock_seconds(session.clock, now), true) + " of " + clock_text(scenario.length_s, true);
  char speed[32];
  std::snprintf(speed, sizeof speed, "  speed %.0f", session.clock.speed);
  text += speed;
  if (session.clock.is_frozen) text += "  " + std::string(frozen_text);
  return fitted(std::move(text));
}

InputValues current_inputs(const PlantState& s) {
  InputValues values{};
  std::size_t i = 0;
  for (const OperatorInput& input : operator_inputs()) values[i++] = (s.*input.field).value();
  return values;
}

void begin_session(Program& p) {
  TrainingSession& session = *p.session;
  start_clock(session.clock, session.now());
  if (session.scenario) {
    session.clock.length_s = session.scenario->length_s;
    // The row's inputs go into the plant before the first span opens, so that the span holds them.
    set_row_inputs(p.plant, *session.scenario, 0);
  }
  begin_span(session, p.plant, 0);
}

void advance_session(Program& p) {
  TrainingSession& session = *p.session;
  const double seconds = clock_seconds(session.clock, session.now());
  if (session.scenario) {
    const Scenario& scenario = *session.scenario;
    // Each row crossed since the last head begins at its own time, however
    // late the pass that notices it comes: a row's spans last its hours.
    for (const std::size_t row = row_at(scenario, seconds); session.row < row;) {
      // With rows at 0, 7200 and 10800 and a pass at 11000 still on row 0, the loop closes a span
      // at 7200 and another at 10800, then leaves row 2 in force.
      ++session.row;
      const double start_s = scenario.rows[session.row].start_s;
      end_span(session, start_s);
      set_row_inputs(p.plant, scenario, session.row);
      begin_span(session, p.plant, start_s);
    }
    // The clock stops at the scenario's length, so equality is enough to end it, and `has_ended`
    // keeps this from running twice.
    if (!session.has_ended && seconds >= scenario.length_s) {
      // The last span ends with the scenario; what follows takes no time.
      session.has_ended = true;
      end_span(session, scenario.length_s);
      begin_span(session, p.plant, scenario.length_s);
    }
  }
  // Inputs are compared by value, so a change undone before this test starts no span. While the
  // clock is frozen, a second change finds a span of no length, which end_span drops.
  if (current_inputs(p.plant) != session.span_inputs) {
    end_span(session, seconds);
    begin_span(session, p.plant, seconds);
  }
}

void end_session(Program& p) {
  TrainingSession& session = *p.session;
  // After the scenario has ended the open span starts at its length, where the clock also stands,
  // so nothing more is recorded.
  end_span(session, clock_seconds(session.clock, session.now()));
}

void draw_scenario_line(Program& p) {
  Console& c = p.console;
  // One reading of the time serves both colour and text, so a refusal running out between the two
  // steps cannot make them disagree.
  const RealTime now = p.session->now();
  c.poll_traps();
  c.locate(scenario_line_row, 1);
  c.poll_traps();
  c.set_color(is_scenario_note(*p.session, now) ? TextColor::yellow : TextColor::light_grey);
  c.poll_traps();
  c.write_text(scenario_line(*p.session, now));
}

void arm_session_wake(Program& p) {
  TrainingSession& session = *p.session;
  if (!session.wake_at) return;
  const RealTime now = session.now();
  std::optional<RealTime> wake;
  // Keeps the earliest of the times offered and passes over those that are none.
  auto take = [&wake](std::optional<RealTime> t) {
    if (t && (!wake || *t < *wake)) wake = t;
  };
  if (is_refusal_shown(session, now)) take(session.refusal_until);
  if (session.scenario && !session.has_ended) {
    const Scenario& scenario = *session.scenario;
    const double seconds = clock_seconds(session.clock, now);
    // After the last row the next event is the scenario's end.
    const double next_row_s =
        session.row + 1 < scenario.rows.size() ? scenario.rows[session.row + 1].start_s : scenario.length_s;
    take(real_time_at(session.clock, next_row_s));
    // The next whole minute is strictly later: both 120 and 150 give 180. The line shows hours and
    // minutes, so it changes then.
    const double next_minute_s = (std::floor(seconds / seconds_per_minute) + 1) * seconds_per_minute;
    // Capped at the length, past which there is no real time to find. At speed 100000 a minute
    // lasts 0.6 ms, so redraws are held to the shortest interval, while the wake for a row is not.
    if (std::optional<RealTime> minute = real_time_at(session.clock, std::min(next_minute_s, scenario.length_s)))
      take(std::max(*minute, now + shortest_redraw_interval));
  }
  // With nothing to wait for this passes none, which also cancels a time set earlier.
  session.wake_at(wake);
}

bool is_set_by_scenario(const Program& p, Single PlantState::*field) {
  return p.session && p.session->scenario && sets_input(*p.session->scenario, field);
}

// Needs a session. A further refusal replaces the field and starts the display time afresh.
void refuse_key(Program& p, Single PlantState::*field) {
  p.session->refused_field = field;
  p.session->refusal_until = p.session->now() + refusal_shown_for;
}

void restore_scenario_inputs(Program& p) {
  if (p.session && p.session->scenario) set_row_inputs(p.plant, *p.session->scenario, p.session->row);
}

void toggle_scenario_freeze(Program& p) {
  if (!p.session->has_ended) toggle_freeze(p.session->clock, p.session->now());
}

}  // namespace corvale
