// The limits a study's highest power keeps within (--max-power, --limits),
// and what a search for that power found at a point.
//
// A pass keeps within the limits when it converged, its backpressure level
// is at most the chosen one (0: at most the recommended 2.5 in.Hg; 1: below
// the high-backpressure alarm; 2: below the trip), and, where chosen, it
// raises neither the condenser-rise permit alarm nor the outlet-temperature
// permit alarm. A pass that fails or does not converge keeps within none.
// A trip breaks the limits whatever is chosen: a tripped plant makes
// nothing, so a choice without a backpressure limit keeps below the trip
// (bp-trip).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvale {

// One backpressure limit: its name in --limits and the highest level it
// allows.
struct BackpressureLimit {
  std::string_view name;
  int highest_bp_level;
};

inline constexpr BackpressureLimit backpressure_limits[] = {
    {"bp-recommended", 0},
    {"bp-alarm", 1},
    {"bp-trip", 2},
};

// The names of the two permit limits in --limits.
inline constexpr std::string_view rise_limit_name = "rise";
inline constexpr std::string_view outlet_limit_name = "outlet";

struct PowerLimits {
  const BackpressureLimit* backpressure = &backpressure_limits[1];  // never null
  bool has_rise = true;    // no condenser-rise permit alarm
  bool has_outlet = true;  // no outlet-temperature permit alarm
};

// What keeps a pass from keeping within the limits, as bits: the limits it
// breaks, or that it failed or did not converge (then no limit is named).
enum LimitBreak : unsigned {
  breaks_backpressure = 1u << 0,
  breaks_rise = 1u << 1,
  breaks_outlet = 1u << 2,
  stops_not_converged = 1u << 3,
  stops_unable_to_compute = 1u << 4,
};

// What the search for the highest power found at a point, whose row is
// solved at `max_power_level`.
struct PowerSearch {
  float own_power_level = 0;  // the point's own power, the highest candidate
  float max_power_level = 0;  // the highest candidate within the limits; the lowest when none is
  unsigned binding = 0;       // LimitBreak bits of the candidate above it (of the lowest when none keeps within)
  const BackpressureLimit* backpressure = nullptr;  // the backpressure limit searched within
  bool is_limits_not_met = false;             // no candidate keeps within the limits: a shutdown
  // What the point makes at its own power: the gross output as the screen
  // shows it (0 in a trip); none when that pass failed or did not converge.
  std::optional<float> own_gross_mwe;
  float price_per_mwh = 0;                    // the point's price, $/MWh
  float shutdown_gain_loss_per_day = 0;       // the gain or loss per day of no output against the baseline, $/day

  bool is_derated() const { return !is_limits_not_met && max_power_level < own_power_level; }
};

// The binding limit as a row shows it: the limits' names joined by '+'
// ("bp-alarm+outlet"), or what stopped the next step ("not converged",
// "Unable to compute"); empty when nothing binds.
std::string binding_text(const PowerSearch& search);

// Reads --limits: comma-separated names, each at most once and at least
// one, with blanks around a name ignored: at most one backpressure limit
// (none: bp-trip) and any of rise and outlet. Returns the message of what
// is wrong, or none.
std::optional<std::string> read_power_limits(std::string_view list, PowerLimits& limits);

// The limits searched within as --limits names them, in the order above:
// the backpressure limit always, then rise and outlet where chosen.
std::string power_limits_text(const PowerLimits& limits);

}  // namespace corvale
