/*
 * Converts between the text of a limits list and PowerLimits, and words the limit that binds a
 * search. Parsing goes name by name and returns at the first one it cannot accept, with a message
 * that quotes it or lists the choices.
 */
#include "table/power_limits.h"

#include <vector>

#include "table/table_output.h"

namespace corvale {
namespace {

std::string quoted(std::string_view name) {
  std::string text = "'";
  text += name;
  return text += "'";
}

}  // namespace

std::string binding_text(const PowerSearch& search) {
  const unsigned binding = search.binding;
  // The two stop bits come first and return alone, since such a pass has no limit to name.
  if (binding & stops_unable_to_compute) return std::string(unable_to_compute_text);
  if (binding & stops_not_converged) return std::string(not_converged_status);
  std::string text;
  auto add = [&text](std::string_view name) {
    if (!text.empty()) text += '+';
    text += name;
  };
  if (binding & breaks_backpressure) add(search.backpressure->name);
  if (binding & breaks_rise) add(rise_limit_name);
  if (binding & breaks_outlet) add(outlet_limit_name);
  return text;
}

std::optional<std::string> read_power_limits(std::string_view list, PowerLimits& limits) {
  // Both permit limits start off, unlike in a default PowerLimits, so a list that leaves them out
  // turns them off.
  PowerLimits read{nullptr, false, false};
  std::vector<std::string_view> seen;
  std::string bp_names;
  for (const BackpressureLimit& bp : backpressure_limits) {
    // The last name gets " or " before it, giving "bp-recommended, bp-alarm or bp-trip".
    if (!bp_names.empty()) bp_names += bp.name == backpressure_limits[std::size(backpressure_limits) - 1].name ? " or " : ", ";
    bp_names += bp.name;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    // An empty list or a trailing comma yields an empty name, which matches nothing and is
    // reported as no limit.
    const std::string_view name = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // Repeats are caught before the lookup, so "bp-trip,bp-trip" is called named twice rather than
    // a clash of two backpressure limits.
    for (std::string_view earlier : seen)
      if (earlier == name) return quoted(name) + " is named twice";
    seen.push_back(name);
    bool is_known = false;
    for (const BackpressureLimit& bp : backpressure_limits) {
      if (bp.name != name) continue;
      if (read.backpressure) {
        std::string message = "name one backpressure limit, not both ";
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
    if (!is_known) {
      std::string message = quoted(name);
      message += " is no limit (the limits are ";
      message += bp_names;
      message += ", and ";
      message += rise_limit_name;
      message += " and ";
      message += outlet_limit_name;
      message += ")";
      return message;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (!read.backpressure) {
    std::string message = "name one backpressure limit: ";
    return message += bp_names;
  }
  // The caller's limits change only here, so a rejected list leaves them as they were.
  limits = read;
  return std::nullopt;
}

std::string power_limits_text(const PowerLimits& limits) {
  // The backpressure pointer must not be null, which a successful read_power_limits() ensures.
  std::string text(limits.backpressure->name);
  if (limits.has_rise) (text += ',') += rise_limit_name;
  if (limits.has_outlet) (text += ',') += outlet_limit_name;
  return text;
}

}  // namespace corvale
