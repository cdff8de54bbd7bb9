/*
 * Turns limits between their written form and the values a search works with: a comma-separated
 * list becomes a PowerLimits, and a PowerLimits or a search's binding bits become text again. The
 * reader fills a working copy and hands it over only once the last name has passed, so a list that
 * is refused leaves the caller's limits as they were. Both directions take the names from the same
 * constants, which keeps them in step.
 */
#include "table/study/power_limits.h"

#include <vector>

#include "table/common/status_words.h"

namespace corvale {
namespace {

std::string quoted(std::string_view name) {
  std::string text = "'";
  text += name;
  return text += "'";
}

std::string_view without_blanks(std::string_view text) {
  const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The backpressure limit of a choice that names none: below the trip.
constexpr const BackpressureLimit& trip_limit = backpressure_limits[2];
static_assert(trip_limit.highest_bp_level == 2, "level 3 is the trip");

}  // namespace

std::string binding_text(const PowerSearch& search) {
  const unsigned binding = search.binding;
  // limit_breaks() returns before it looks at the alarms when a pass fails or does not converge,
  // so either of these bits stands alone and no limit is named beside it.
  if (binding & stops_unable_to_compute) return std::string(unable_to_compute_text);
  if (binding & stops_not_converged) return std::string(not_converged_status);
  std::string text;
  auto add = [&text](std::string_view name) {
    if (!text.empty()) text += '+';
    text += name;
  };
  // The name is read through the search's pointer, which must be set when this bit is. Bits 1 and
  // 2 together under the trip limit give "bp-trip+rise".
  if (binding & breaks_backpressure) add(search.backpressure->name);
  if (binding & breaks_rise) add(rise_limit_name);
  if (binding & breaks_outlet) add(outlet_limit_name);
  return text;
}

std::optional<std::string> read_power_limits(std::string_view list, PowerLimits& limits) {
  PowerLimits read{nullptr, false, false};
  std::string known_names;
  for (const BackpressureLimit& bp : backpressure_limits) {
    // The last backpressure name is joined by "or", the ones before it by commas: "bp-recommended,
    // bp-alarm or bp-trip".
    if (!known_names.empty()) known_names += bp.name == backpressure_limits[std::size(backpressure_limits) - 1].name ? " or " : ", ";
    known_names += bp.name;
  }
  known_names += ", and ";
  known_names += rise_limit_name;
  known_names += " and ";
  known_names += outlet_limit_name;
  std::vector<std::string_view> seen;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    const bool is_last = comma == std::string_view::npos;
    const std::string_view name = without_blanks(list.substr(start, is_last ? std::string_view::npos : comma - start));
    if (name.empty()) {
      // A start of 0 means no comma has been passed, so here the whole list is empty or blank.
      if (is_last && start == 0) return "name at least one limit (the limits are " + known_names + ")";
      if (start == 0) return std::string("no limit is named before the first comma");
      if (is_last) return std::string("no limit is named after the last comma");
      return std::string("no limit is named between two commas");
    }
    // Repeats are looked for before the backpressure rule, so "bp-trip,bp-trip" is reported as
    // named twice and not as two limits that exclude each other.
    for (std::string_view earlier : seen)
      if (earlier == name) return quoted(name) + " is named twice";
    seen.push_back(name);
    bool is_known = false;
    for (const BackpressureLimit& bp : backpressure_limits) {
      if (bp.name != name) continue;
      if (read.backpressure) {
        std::string message = "name at most one backpressure limit, not both ";
        message += read.backpressure->name;
        message += " and ";
        message += name;
        return message;
      }
      read.backpressure = &bp;
      is_known = true;
    }
    if (name == rise_limit_name) read.has_rise = is_known = true;
    if (name == outlet_limit_name) read.has_outlet = is_known = true;
    if (!is_known) return quoted(name) + " is no limit (the limits are " + known_names + ")";
    if (is_last) break;
    start = comma + 1;
  }
  // A trip breaks the limits whatever is chosen.
  if (!read.backpressure) read.backpressure = &trip_limit;
  limits = read;
  return std::nullopt;
}

std::string power_limits_text(const PowerLimits& limits) {
  std::string text(limits.backpressure->name);
  if (limits.has_rise) (text += ',') += rise_limit_name;
  if (limits.has_outlet) (text += ',') += outlet_limit_name;
  return text;
}

}  // namespace corvale
