// The clock of a training session: simulated seconds since the session
// began, running at `speed` simulated seconds per real second from the
// first row of a scenario, stopping at the scenario's length, and held
// while frozen. Real time is the steady clock's; the clock itself is plain
// data and every operation is given the real time it happens at, so that
// it runs headless and in tests without waiting.
#pragma once

#include <chrono>
#include <limits>
#include <optional>

namespace corvale {

using RealClock = std::chrono::steady_clock;
using RealTime = RealClock::time_point;

// Speeds a scenario may run at, simulated seconds per real second.
inline constexpr double lowest_speed = 1;
inline constexpr double highest_speed = 100000;
inline constexpr double default_speed = 60;  // an hour a minute

struct ScenarioClock {
  double speed = 1;                                           // simulated seconds per real second
  double length_s = std::numeric_limits<double>::infinity();  // where the clock stops, simulated seconds
  RealTime mark{};                                            // real time of the start or of the last resume
  double seconds_at_mark = 0;                                 // simulated seconds at `mark`
  bool is_frozen = false;
};

// Starts the clock at 0 at `now`.
void start_clock(ScenarioClock& clock, RealTime now);

// Simulated seconds at `now`: at most the length, and those at the freeze
// while frozen.
double clock_seconds(const ScenarioClock& clock, RealTime now);

// Freezes a running clock and resumes a frozen one.
void toggle_freeze(ScenarioClock& clock, RealTime now);

// The real time at which the clock reads `seconds`; none while frozen,
// when it never will (past the length), or when that is more than a
// million real seconds away.
std::optional<RealTime> real_time_at(const ScenarioClock& clock, double seconds);

}  // namespace corvale
