#include "simulator/scenario_clock.h"

#include <algorithm>
#include <cmath>

namespace corvale {

namespace {

// Times further ahead are not known as real times (a scenario may last up
// to 1e269 hours); the main loop wakes at least once a simulated minute
// while the clock runs, and sooner than this.
constexpr double farthest_wake_s = 1e6;

}  // namespace

void start_clock(ScenarioClock& clock, RealTime now) {
  clock.mark = now;
  clock.seconds_at_mark = 0;
  clock.is_frozen = false;
}

double clock_seconds(const ScenarioClock& clock, RealTime now) {
  if (clock.is_frozen) return clock.seconds_at_mark;
  const double real_s = std::chrono::duration<double>(now - clock.mark).count();
  return std::min(clock.length_s, clock.seconds_at_mark + std::max(0.0, real_s) * clock.speed);
}

void toggle_freeze(ScenarioClock& clock, RealTime now) {
  clock.seconds_at_mark = clock_seconds(clock, now);
  clock.mark = now;
  clock.is_frozen = !clock.is_frozen;
}

std::optional<RealTime> real_time_at(const ScenarioClock& clock, double seconds) {
  if (clock.is_frozen || !(seconds <= clock.length_s) || !std::isfinite(seconds)) return std::nullopt;
  const double real_s = std::max(0.0, (seconds - clock.seconds_at_mark) / clock.speed);
  if (real_s > farthest_wake_s) return std::nullopt;
  // Rounded up by a microsecond more, so that the clock reads at least
  // `seconds` then whatever the rounding of the division.
  return clock.mark + std::chrono::ceil<RealClock::duration>(std::chrono::duration<double>(real_s)) +
         std::chrono::microseconds(1);
}

}  // namespace corvale
