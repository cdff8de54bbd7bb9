// The plant file read with toml++, every key found in one table.
//
// Reading goes in three rounds, so that the first fault met is the one
// reported: the text's syntax (toml++), then each key and value on its own,
// then the plant as a whole (limits against each other, design values
// within their limits, the design point solved). Each key remembers where
// it was given, so that a fault of the whole names the place of the key
// that made it.
#include "services/plant_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "model/figures.h"
#include "model/plant_pass.h"
#include "model/plant_state.h"
#include "services/nearest_name.h"
#include "services/shown_text.h"

namespace corvale {
namespace {

// A number of a record of PlantData: the key is the file's `section` and
// the field's own name.
#define PLANT_NUMBER(section, record, field, width, rule, comment)                                   \
  PlantKey {                                                                                         \
    section "." #field, comment, PlantWidth::width, PlantRule::rule,                                 \
        [](const PlantData& p) -> double { return p.record.field; },                                 \
        [](PlantData& p, double v) { p.record.field = static_cast<decltype(p.record.field)>(v); }    \
  }

// The four coefficients of a curve set, keys SET.c0 to SET.c3.
#define PLANT_CURVE_TERM(name, set, term, comment)                                      \
  PlantKey {                                                                            \
    "curves." name ".c" #term, comment, PlantWidth::wide, PlantRule::any,               \
        [](const PlantData& p) -> double { return p.curves.set[term]; },                \
        [](PlantData& p, double v) { p.curves.set[term] = v; }                          \
  }
// One use makes four neighbouring rows, c0 to c3, the last without a comma, so that the comma
// after the use in the table ends it. The argument `what` must be a string literal, since it is
// joined to the literal beside it.
#define PLANT_CURVE(name, set, what)                                                     \
  PLANT_CURVE_TERM(name, set, 0, what ": constant term"),                                \
      PLANT_CURVE_TERM(name, set, 1, what ": coefficient of reactor power"),             \
      PLANT_CURVE_TERM(name, set, 2, what ": coefficient of reactor power squared"),     \
      PLANT_CURVE_TERM(name, set, 3, what ": coefficient of reactor power cubed")

// An input's key limit. A lowest is also what its keys store below it.
constexpr std::size_t power_at = 0, intake_at = 2, cleanliness_at = 3, recirc_at = 4;
// The setter writes lowest and key_floor together, so the two cannot drift apart when the file or
// a --set changes the limit. recirc_frac does not use this macro: its floor has a key of its own,
// which leaves lowest as it is.
#define PLANT_LOWEST(input, at, rule, comment)                                            \
  PlantKey {                                                                              \
    "keys." #input "_lowest", comment, PlantWidth::single, PlantRule::rule,               \
        [](const PlantData& p) -> double { return p.limits.inputs[at].lowest; },          \
        [](PlantData& p, double v) { p.limits.inputs[at].lowest = p.limits.inputs[at].key_floor = static_cast<float>(v); } \
  }
#define PLANT_HIGHEST(input, at, rule, comment)                                           \
  PlantKey {                                                                              \
    "keys." #input "_highest", comment, PlantWidth::single, PlantRule::rule,              \
        [](const PlantData& p) -> double { return p.limits.inputs[at].highest; },         \
        [](PlantData& p, double v) { p.limits.inputs[at].highest = static_cast<float>(v); } \
  }

// The order of the rows matters. plant_file_text opens a new [table] whenever the part before the
// last dot changes, so the keys of one table must stand together, or its header would be written
// twice, which TOML forbids. A row's position is also its index in PlantReading::given_at. Since
// the macros spell the key from the field, renaming a field of PlantData renames the key in users'
// files.
const PlantKey keys[] = {
    PLANT_NUMBER("design", design, power_level, single, any, "reactor power, fraction of rated"),
    PLANT_NUMBER("design", design, circ_gpm, single, any, "circulating-water flow through the condenser, gpm"),
    PLANT_NUMBER("design", design, intake_temp_f, single, any, "ocean intake water temperature, deg F"),
    PLANT_NUMBER("design", design, cleanliness, single, any, "condenser cleanliness factor, fraction"),
    PLANT_NUMBER("design", design, recirc_frac, single, any, "fraction of the discharge recirculated to the intake (above 0)"),
    PLANT_NUMBER("design", design, hotwell_dev_f, single, any, "hotwell temperature above saturation, deg F"),
    PLANT_NUMBER("design", design, vacuum_loss_inhg, single, any, "backpressure added for an air leak, in.Hg"),

    PLANT_NUMBER("fixed", fixed, service_gpm, single, positive, "service-water flow joining the condenser discharge, gpm"),
    PLANT_NUMBER("fixed", fixed, service_rise_f, single, non_negative, "temperature rise of the service water, deg F"),
    PLANT_NUMBER("fixed", fixed, price_per_mwh, single, any, "value of electrical output, dollars per MWh"),

    PLANT_NUMBER("condenser", condenser, ntu_k1, single, positive, "NTU formula: constant k1"),
    PLANT_NUMBER("condenser", condenser, ntu_k2, single, positive, "NTU formula: constant k2"),
    PLANT_NUMBER("condenser", condenser, ntu_k3, single, positive, "NTU formula: constant k3"),
    PLANT_NUMBER("condenser", condenser, ntu_k4, single, positive, "NTU formula: constant k4"),
    PLANT_NUMBER("condenser", condenser, ntu_k5, single, positive, "NTU formula: constant k5"),
    PLANT_NUMBER("condenser", condenser, ntu_k6, single, positive, "NTU formula: constant k6"),
    PLANT_NUMBER("condenser", condenser, ntu_k7, single, positive, "NTU formula: constant k7"),

    PLANT_CURVE("hrc_0", hrc[0], "heat-rate correction quartic, constant term in backpressure (percent)"),
    PLANT_CURVE("hrc_1", hrc[1], "heat-rate correction quartic, term in backpressure (percent per in.Hg)"),
    PLANT_CURVE("hrc_2", hrc[2], "heat-rate correction quartic, term in backpressure squared (percent per in.Hg^2)"),
    PLANT_CURVE("hrc_3", hrc[3], "heat-rate correction quartic, term in backpressure cubed (percent per in.Hg^3)"),
    PLANT_CURVE("hrc_4", hrc[4], "heat-rate correction quartic, term in backpressure^4 (percent per in.Hg^4)"),
    PLANT_CURVE("mwe", mwe, "gross output before the backpressure correction, MW"),
    PLANT_CURVE("heat_rate", heat_rate, "design heat rate, Btu/kWh"),
    PLANT_CURVE("steam_flow", steam_flow, "main steam flow, lbm/hr"),

    PLANT_NUMBER("keys", keys, power_level_step, single, positive, "F1/F2: reactor power step, fraction of rated"),
    PLANT_LOWEST(power_level, power_at, positive, "F1: lowest reactor power, fraction of rated"),
    PLANT_HIGHEST(power_level, power_at, positive, "F2: highest reactor power, fraction of rated"),
    PLANT_NUMBER("keys", keys, circ_gpm_down_factor, single, below_one, "F3: factor of the circulating flow, below 1"),
    PLANT_NUMBER("keys", keys, circ_gpm_up_factor, single, above_one, "F4: factor of the circulating flow, above 1"),
    PLANT_NUMBER("keys", keys, intake_temp_f_step, single, positive, "F5/F6: intake temperature step, deg F"),
    PLANT_LOWEST(intake_temp_f, intake_at, any, "F5: lowest intake temperature, deg F"),
    PLANT_HIGHEST(intake_temp_f, intake_at, any, "F6: highest intake temperature, deg F"),
    PLANT_NUMBER("keys", keys, cleanliness_step, single, positive, "F7/F8: cleanliness step, fraction"),
    PLANT_LOWEST(cleanliness, cleanliness_at, positive, "F7: lowest cleanliness, fraction"),
    PLANT_HIGHEST(cleanliness, cleanliness_at, positive, "F8: highest cleanliness, fraction"),
    PLANT_NUMBER("keys", keys, recirc_frac_step, single, positive, "F9/F10: recirculation step, fraction"),
    PlantKey{"keys.recirc_frac_floor", "F9: what a step down to 0 or below stores instead, fraction", PlantWidth::single,
             PlantRule::fraction, [](const PlantData& p) -> double { return p.limits.inputs[recirc_at].key_floor; },
             [](PlantData& p, double v) { p.limits.inputs[recirc_at].key_floor = static_cast<float>(v); }},
    PLANT_NUMBER("keys", keys, hotwell_dev_f_step, single, positive, "Alt-2/Alt-3: hotwell deviation step, deg F"),
    PLANT_NUMBER("keys", keys, vacuum_loss_inhg_step, single, positive, "Alt-4/Alt-5: air-leak backpressure step, in.Hg"),

    PLANT_NUMBER("limits", limits.alarms, recommended_bp_inhg, single, positive, "backpressure above the recommended value (level 1), in.Hg"),
    PLANT_NUMBER("limits", limits.alarms, high_bp_inhg, single, positive, "high-backpressure alarm (level 2), in.Hg"),
    PLANT_NUMBER("limits", limits.alarms, trip_bp_inhg, single, positive, "reactor trip on condenser pressure (level 3), in.Hg"),
    PLANT_NUMBER("limits", limits.alarms, rise_select_outlet_f, single, positive,
                 "outlet temperature at and above which the warm rise limit holds, deg F"),
    PLANT_NUMBER("limits", limits.alarms, warm_rise_f, single, positive, "condenser rise limit with the outlet at or above it, deg F"),
    PLANT_NUMBER("limits", limits.alarms, cool_rise_f, single, positive, "condenser rise limit with the outlet below it, deg F"),
    PLANT_NUMBER("limits", limits.alarms, outlet_f, single, positive, "condenser outlet temperature limit, deg F"),

    PLANT_NUMBER("fit", fit, tolerance_pct, wide, non_negative,
                 "beyond fit: how far the heat-rate correction may lie below its running peak, percentage points"),
    PLANT_NUMBER("fit", fit, lowest_backpressure_inhg, wide, positive,
                 "beyond fit: backpressure from which the running peak is taken, in.Hg"),
};

#undef PLANT_NUMBER
#undef PLANT_CURVE_TERM
#undef PLANT_CURVE
#undef PLANT_LOWEST
#undef PLANT_HIGHEST

constexpr std::size_t key_count = std::size(keys);

// Takes the position from the address, so `key` must be a reference into `keys` itself, as
// find_plant_key returns it; a copied PlantKey would give a meaningless index.
std::size_t key_index(const PlantKey& key) { return static_cast<std::size_t>(&key - keys); }

// What each section holds, for the shipped file's section comments.
struct Section {
  std::string_view name;
  std::string_view comment;
};
// A name here is the part of a key before its first dot, so the one row for curves serves
// curves.hrc_0 to curves.steam_flow. A section without a row is still written by plant_file_text,
// only without a comment above it.
constexpr Section sections[] = {
    {"design", "The design values of the operator inputs (restored by Alt-C)."},
    {"fixed", "Fixed plant parameters, which no key changes."},
    {"condenser", "The seven constants of the condenser's NTU formula."},
    {"curves", "The turbine-generator curves, cubics c0 + c1 p + c2 p^2 + c3 p^3 in reactor power p."},
    {"keys", "The console's keys: their steps and the limits they hold the inputs within."},
    {"limits", "The alarm limits: backpressure levels and the discharge permit's limits."},
    {"fit", "The range the turbine curves were fitted to, which `beyond fit` judges."},
};

std::string place_text(std::string_view file, const toml::source_region& at) {
  return std::string(file) + ":" + std::to_string(at.begin.line) + ":" + std::to_string(at.begin.column);
}

// Writes the shortest digits that give the number back in its own width. Sizes from 1e-6 up to
// 1e15, and 0, are written without an exponent; 1e-7 comes out as 1e-07. A whole number has no
// decimal point and so is a TOML integer, which read_file takes as well.
std::string number_text(double v, PlantWidth width) {
  char text[64];
  const double size = std::fabs(v);
  const bool is_fixed = v == 0 || (size >= 1e-6 && size < 1e15);
  const auto format = is_fixed ? std::chars_format::fixed : std::chars_format::general;
  // A single is narrowed again before it is written: 0.1 held as a float gives 0.1, while the same
  // value written as a double would give 0.10000000149011612.
  auto [end, ec] = width == PlantWidth::single ? std::to_chars(text, text + sizeof text, static_cast<float>(v), format)
                                               : std::to_chars(text, text + sizeof text, v, format);
  return std::string(text, end);
}

// Completes the sentence "KEY must be ..." in store(). Each wording states the range that meets()
// tests, so a rule changed or added in one switch needs the same in the other.
std::string_view rule_text(PlantRule rule) {
  switch (rule) {
    case PlantRule::any: return "a finite number";
    case PlantRule::positive: return "above 0";
    case PlantRule::non_negative: return "0 or above";
    case PlantRule::fraction: return "above 0, up to 1";
    case PlantRule::below_one: return "above 0, below 1";
    case PlantRule::above_one: return "above 1";
  }
  return "";
}

// Expects a finite number: `any` accepts whatever it is given, so NaN and infinity have to be
// turned away by the caller first, as store() does.
bool meets(PlantRule rule, double v) {
  switch (rule) {
    case PlantRule::any: return true;
    case PlantRule::positive: return v > 0;
    case PlantRule::non_negative: return v >= 0;
    case PlantRule::fraction: return v > 0 && v <= 1;
    case PlantRule::below_one: return v > 0 && v < 1;
    case PlantRule::above_one: return v > 1;
  }
  return false;
}

// The plant being read, with where each key was given ("FILE:L:C" or
// "--set KEY=VALUE"; empty: the built-in value).
struct PlantReading {
  PlantData plant;
  // Indexed by key_index, one entry for each row of `keys`. A later store of the same key replaces
  // the place, so a fault names the assignment that holds, not one it replaced.
  std::array<std::string, key_count> given_at;
  // Begins the place of every fault found in the text; load_plant puts "--set" here when there is
  // no file.
  std::string file_name;
  std::string last_given;  // the place of the last key given, for faults of the whole plant
};

[[noreturn]] void fail(std::string_view where, std::string_view reason) {
  throw PlantFileError(std::string(where) + ": " + std::string(reason));
}

// The number `v` stored under `key`, or a fault at `where`.
void store(PlantReading& r, const PlantKey& key, double v, const std::string& where) {
  // Comes before the rule is tested, because `any` would let NaN or infinity through. Both can
  // arrive here: TOML has inf and nan as floats, and strtod returns infinity on overflow.
  if (!std::isfinite(v)) fail(where, std::string(key.name) + " must be a finite number");
  // The bound lies halfway between the largest float, 0x1.fffffep127, and 2^128. Anything below it
  // rounds to a finite float; from the bound on, the cast in the setter could not give one.
  if (key.width == PlantWidth::single && std::fabs(v) >= 0x1.ffffffp127)
    fail(where, std::string(key.name) + " is beyond the range of a single");
  key.set(r.plant, v);
  // The rule judges the number as held, after rounding to a single. 0.99999999 for
  // keys.circ_gpm_down_factor is below 1 as a double but becomes 1 as a float, and is refused;
  // likewise 1e-50 becomes 0 and is not positive. The plant already holds the bad value when fail
  // throws, but the exception abandons the whole reading with it.
  const double held = key.get(r.plant);
  if (!meets(key.rule, held)) fail(where, std::string(key.name) + " must be " + std::string(rule_text(key.rule)));
  r.given_at[key_index(key)] = where;
  r.last_given = where;
}

std::vector<std::string_view> key_names() {
  std::vector<std::string_view> names;
  for (const PlantKey& key : keys) names.push_back(key.name);
  return names;
}

// Whether some key lies under `path`: the path names a table.
bool is_table_path(std::string_view path) {
  // The dot must follow directly: curves and curves.hrc_0 are tables, while curves.hrc is not,
  // although curves.hrc_0.c0 starts with it. The size test comes first so that the character after
  // the path exists.
  for (const PlantKey& key : keys)
    if (key.name.size() > path.size() && key.name.starts_with(path) && key.name[path.size()] == '.') return true;
  return false;
}

// The lookup of keys minds letter case and the hint does not, so Design.power_level is unknown and
// is answered with design.power_level. With no near key the message ends after the quoted path.
std::string unknown_key(std::string_view path) {
  const std::vector<std::string_view> known = key_names();
  return "unknown key '" + shown_text(path) + "'" + nearest_or(path, known, "");
}

// A key of the file, a table's or a number's, with its full path.
struct FileEntry {
  std::string path;
  // This and `node` point into the parsed table, which must outlive the entries; parse_plant keeps
  // it in a local while read_file runs.
  const toml::key* key;
  const toml::node* node;
};

// Every key of the file in the order of the text (toml++ keeps a table's
// keys in the order of their names), so that the fault reported is the
// first in the file.
std::vector<FileEntry> file_entries(const toml::table& root) {
  std::vector<FileEntry> entries;
  // Tables still to be searched, each with its full path. A stack in place of recursion, so the
  // nesting of the file does not deepen the call stack; the order in which tables are taken does
  // not matter, as the entries are sorted afterwards.
  std::vector<std::pair<const toml::table*, std::string>> open{{&root, ""}};
  while (!open.empty()) {
    // Copied, not bound by reference: pop_back destroys the element, and emplace_back in the loop
    // may move the storage.
    const auto [table, prefix] = open.back();
    open.pop_back();
    for (const auto& [key, node] : *table) {
      std::string path = prefix.empty() ? std::string(key.str()) : prefix + "." + std::string(key.str());
      // Has to come before the push below, which moves `path` away.
      if (const toml::table* inner = node.as_table()) open.emplace_back(inner, path);
      entries.push_back({std::move(path), &key, &node});
    }
  }
  // Compares where the keys begin, by line and then by column, so a table's header comes before
  // the keys written beneath it.
  std::stable_sort(entries.begin(), entries.end(), [](const FileEntry& a, const FileEntry& b) {
    const toml::source_position &x = a.key->source().begin, &y = b.key->source().begin;
    return x.line != y.line ? x.line < y.line : x.column < y.column;
  });
  return entries;
}

void read_file(PlantReading& r, const toml::table& root) {
  for (const FileEntry& entry : file_entries(root)) {
    const std::string_view part = entry.key->str();
    const std::string& path = entry.path;
    const std::string key_at = place_text(r.file_name, entry.key->source());
    // A quoted key may contain a dot or be empty. "design.power_level" written as one quoted key
    // would join into the same path as power_level under [design], and so two different spellings
    // could set one number; only nested keys are accepted.
    if (part.find('.') != std::string_view::npos || part.empty()) fail(key_at, unknown_key(path));
    if (const toml::table* inner = entry.node->as_table()) {
      // A path that names a number was given as a table, as [design.power_level] would do.
      if (find_plant_key(path)) fail(key_at, path + " must be a number");
      // An unknown table's keys are named in full, with the known key
      // nearest each: [limit] outlet_f is limits.outlet_f misspelt.
      if (!is_table_path(path) && inner->empty()) fail(key_at, unknown_key(path));
      // No descent is needed: the keys inside the table are entries of their own and come up later
      // in this loop.
      continue;
    }
    const PlantKey* plant_key = find_plant_key(path);
    if (!plant_key) {
      // The opposite mistake, a value where a table belongs, such as curves = 3. Arrays end here
      // or at "must be a number", since file_entries does not look inside them.
      if (is_table_path(path)) fail(key_at, path + " must be a table of its keys");
      fail(key_at, unknown_key(path));
    }
    const std::string value_at = place_text(r.file_name, entry.node->source());
    // Stays empty for a string, boolean, date or array, which is refused below. An integer is
    // turned into a double, exact up to 2^53; a single is rounded again when stored.
    std::optional<double> v;
    if (const auto* i = entry.node->as_integer()) v = static_cast<double>(i->get());
    if (const auto* f = entry.node->as_floating_point()) v = f->get();
    if (!v) fail(value_at, path + " must be a number");
    store(r, *plant_key, *v, value_at);
  }
}

// A --set KEY=VALUE (or, as `option` names it, a --change-set): the VALUE
// a decimal, as a file gives it.
void apply_set(PlantReading& r, std::string_view assignment, std::string_view option) {
  const std::string where = std::string(option) + " " + shown_text(assignment);
  // Splits at the first =, as no key contains one. A second = stays in the value and makes it fail
  // as a number.
  const std::size_t equals = assignment.find('=');
  if (equals == std::string_view::npos) fail(where, std::string(option) + " takes KEY=VALUE");
  const std::string_view name = assignment.substr(0, equals);
  const PlantKey* key = find_plant_key(name);
  if (!key) fail(where, unknown_key(name));
  // A copy, because strtod needs a terminating null, which a string_view does not promise.
  const std::string text(assignment.substr(equals + 1));
  // A decimal as a file writes it: no blank, and strtod's infinity on
  // overflow, which store() refuses.
  char* end = nullptr;
  // `end` stays null when strtod is not called, and the next test then refuses the value. The
  // blank has to be caught here because strtod skips leading ones by itself. With 1.5x, strtod
  // stops at the x, so *end is not the terminator and the value is refused too.
  const double v = text.empty() || std::isspace(static_cast<unsigned char>(text[0])) ? 0 : std::strtod(text.c_str(), &end);
  if (!end || *end != '\0') fail(where, "'" + shown_text(text) + "' is not a number");
  store(r, *key, v, where);
}

// A fault of the whole plant, at the first of `blamed` that was given.
[[noreturn]] void fail_at(const PlantReading& r, std::initializer_list<std::string_view> blamed, std::string_view reason) {
  // Goes through the names in the order given and throws at the first with a place. Each name
  // looked up must be a key of the table, as the result of find_plant_key is used without a test.
  for (std::string_view name : blamed) {
    const std::string& at = r.given_at[key_index(*find_plant_key(name))];
    if (!at.empty()) fail(at, reason);
  }
  // Reached when none of the blamed keys was given, or none was named: the last key given is then
  // taken as the cause, and with no key given at all the file's name stands alone.
  fail(r.last_given.empty() ? r.file_name : r.last_given, reason);
}

std::string shown_number(const PlantReading& r, std::string_view name) {
  const PlantKey& key = *find_plant_key(name);
  return std::string(name) + " (" + plant_number_text(key, r.plant) + ")";
}

// Each pair `low` below `high`, the later given blamed first.
void check_order(const PlantReading& r, std::string_view low, std::string_view high) {
  const PlantKey& l = *find_plant_key(low);
  const PlantKey& h = *find_plant_key(high);
  // Equal values are a fault too.
  if (l.get(r.plant) < h.get(r.plant)) return;
  // The place is that of `high` if it was given, otherwise that of `low`. With only
  // limits.high_bp_inhg raised above the trip value, the message asks for a higher
  // limits.trip_bp_inhg but points to where limits.high_bp_inhg was set.
  fail_at(r, {high, low}, std::string(high) + " must be above " + shown_number(r, low));
}

// The design values within their inputs' limits, the key floors too.
void check_design(const PlantReading& r) {
  const PlantData& p = r.plant;
  // Has to follow the order of operator_input_table, because the loop picks the value by
  // input_index.
  const float design[] = {p.design.power_level,   p.design.circ_gpm,      p.design.intake_temp_f,
                          p.design.cleanliness,   p.design.recirc_frac,   p.design.hotwell_dev_f,
                          p.design.vacuum_loss_inhg, p.fixed.price_per_mwh};
  // Compares only the counts. An input added to the table stops the build until its value is added
  // above, but a value in the wrong position would go unnoticed and be judged by another input's
  // limits.
  static_assert(std::size(design) == std::size(operator_input_table));
  for (const OperatorInput& input : operator_inputs()) {
    const std::size_t i = input_index(input);
    // The price, which no key sets, is a fixed parameter.
    const std::string name = (input.has_keys ? "design." : "fixed.") + std::string(input.name);
    if (!is_within_limits(p.limits, input, design[i])) {
      const std::string limit = "keys." + std::string(input.name);
      const std::string lowest = limit + "_lowest", highest = limit + "_highest";
      // The value's own key is named first, then the limits that may have been moved past it. An
      // input such as circ_gpm has no _lowest or _highest key; when its value was given, fail_at
      // throws before it gets to those names.
      fail_at(r, {name, lowest, highest}, name + " must be " + limits_text(p.limits, input));
    }
  }
  // Tested apart from the loop because keys.recirc_frac_floor sets the floor alone. Its rule,
  // above 0 and up to 1, does not look at the input's limits.
  const OperatorInput& recirc = operator_input_table[recirc_at];
  if (!is_within_limits(p.limits, recirc, p.limits.inputs[recirc_at].key_floor))
    fail_at(r, {"keys.recirc_frac_floor"}, "keys.recirc_frac_floor must be " + limits_text(p.limits, recirc));
}

// The design point solved as start-up solves it.
void check_design_point(const PlantReading& r) {
  // A trial on a local state: `r` is const, so the solve leaves the plant to be returned as it was
  // read. The pass is not given the plant itself, so the design parameters and the curve constants
  // have to be loaded into `s` before it runs.
  SilentHost host;
  NoDisplay display;
  PlantState s{};
  reset_design_parameters(s, r.plant, host);
  load_curve_constants(s, r.plant, host);
  try {
    run_plant_pass(s, host, display);
  } catch (const Failure&) {
    // No single key can be blamed, so the list is empty and the place is that of the last key
    // given. The Failure is turned into a PlantFileError, so that it is reported like the other
    // faults of the plant.
    fail_at(r, {}, "the plant's design point cannot be computed (Unable to compute)");
  }
  if (s.not_converged == 1) fail_at(r, {}, "the plant's design point does not converge");
}

// Each step relies on those before it: the design values are judged only against limits that are
// in order, and the solve meets only values within their limits.
void check_plant(const PlantReading& r) {
  check_order(r, "keys.power_level_lowest", "keys.power_level_highest");
  check_order(r, "keys.intake_temp_f_lowest", "keys.intake_temp_f_highest");
  check_order(r, "keys.cleanliness_lowest", "keys.cleanliness_highest");
  check_order(r, "limits.recommended_bp_inhg", "limits.high_bp_inhg");
  check_order(r, "limits.high_bp_inhg", "limits.trip_bp_inhg");
  check_design(r);
  check_design_point(r);
}

// The text toml++ is given: every byte beyond ASCII in a comment made a
// blank, and one anywhere else a fault at its place. Keys and numbers are
// ASCII, so nothing a plant may hold is lost; and toml++ 3.3 (Debian 12's)
// classifies some characters beyond ASCII by undefined behaviour, which
// then never meets one.
std::string ascii_text(std::string_view text, std::string_view file_name) {
  // Bytes are replaced one for one and nothing is removed. A comment runs to the end of its line,
  // so the places toml++ reports for keys and values are still those of the user's file.
  std::string out(text);
  // What the scan is inside of: bare text, a comment, a "..." string or a '...' string. It is
  // tracked because a # within a string starts no comment, and a quote within a comment starts no
  // string.
  enum class In { keys, comment, quoted, literal } in = In::keys;
  long line = 1, column = 1;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 0x80) {
      if (in != In::comment)
        fail(std::string(file_name) + ":" + std::to_string(line) + ":" + std::to_string(column),
             "a plant file holds only ASCII outside its comments");
      out[i] = ' ';
    }
    // Counted after the check above, so a refused character is reported at its own column. In a
    // comment, the two bytes of an accented letter count as one column.
    if ((c & 0xc0) != 0x80) ++column;  // a character's first byte
    if (c == '\n') {
      ++line;
      column = 1;
      // Only a comment ends with the line. A string stays open across it, as TOML's triple-quoted
      // strings do: three quotes in a row switch the state three times and leave the scan inside,
      // and the closing three bring it out.
      if (in == In::comment) in = In::keys;
      continue;
    }
    switch (in) {
      case In::keys:
        if (c == '#') in = In::comment;
        if (c == '"') in = In::quoted;
        if (c == '\'') in = In::literal;
        break;
      case In::quoted:
        // Steps over the escaped character, so the \" in "a\"#b" does not end the string and the #
        // is not taken for a comment. A newline is not stepped over, since the code above must
        // count it.
        if (c == '\\' && i + 1 < out.size() && out[i + 1] != '\n') ++i, ++column;
        else if (c == '"') in = In::keys;
        break;
      case In::literal:
        // No escapes here: in a '...' string the backslash is an ordinary character, and the next
        // ' closes it.
        if (c == '\'') in = In::keys;
        break;
      case In::comment: break;
    }
  }
  return out;
}

// Applied in order, each over what is already there: the file, then the sets, then the change
// sets, so for one key the last assignment holds. The plant is checked once, at the end, so that
// values which depend on each other can be moved one by one: with limits.high_bp_inhg=20 and then
// limits.trip_bp_inhg=25, only 20 < 25 has to hold, whatever the trip value was in between.
PlantData finished(PlantReading& r, std::span<const std::string_view> sets, std::span<const std::string_view> change_sets) {
  for (std::string_view assignment : sets) apply_set(r, assignment, "--set");
  for (std::string_view assignment : change_sets) apply_set(r, assignment, "--change-set");
  check_plant(r);
  return r.plant;
}

}  // namespace

std::span<const PlantKey> plant_keys() { return keys; }

// The name must match exactly, letter case included. The pointer leads into `keys`, so it stays
// valid for the whole run and can be given to key_index.
const PlantKey* find_plant_key(std::string_view name) {
  for (const PlantKey& key : keys)
    if (key.name == name) return &key;
  return nullptr;
}

PlantData parse_plant(std::string_view text, std::string_view file_name, std::span<const std::string_view> sets,
                      std::span<const std::string_view> change_sets) {
  PlantReading r;
  r.file_name = std::string(file_name);
  // Declared outside the try block because read_file works through pointers into it.
  toml::table table;
  try {
    // A character refused by ascii_text throws PlantFileError, which the handler below does not
    // catch, so it goes to the caller with its own place.
    table = toml::parse(ascii_text(text, file_name), file_name);
  } catch (const toml::parse_error& e) {
    fail(place_text(file_name, e.source()), e.description());
  }
  read_file(r, table);
  return finished(r, sets, change_sets);
}

PlantData load_plant(std::string_view path, std::span<const std::string_view> sets,
                     std::span<const std::string_view> change_sets) {
  // No file: the built-in plant with the assignments applied, put through the same checks as one
  // from a file.
  if (path.empty()) {
    PlantReading r;
    r.file_name = "--set";
    return finished(r, sets, change_sets);
  }
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) fail(shown_text(path), std::string("cannot be opened: ") + std::strerror(errno));
  std::ostringstream bytes;
  // With an empty file this marks only `bytes` as failed, not `in`. The text is then empty, no key
  // is read, and the plant keeps its built-in values apart from the assignments.
  bytes << in.rdbuf();
  if (in.bad()) fail(shown_text(path), std::string("cannot be read: ") + std::strerror(errno));
  return parse_plant(bytes.str(), shown_text(path), sets, change_sets);
}

std::string plant_number_text(const PlantKey& key, const PlantData& plant) {
  return number_text(key.get(plant), key.width);
}

std::string plant_file_text(const PlantData& plant) {
  std::string text =
      "# A plant for corvale and corvale-table (--plant FILE): every number the\n"
      "# model takes as given. A key left out keeps its built-in value; these are\n"
      "# the built-in CORVALE station's.\n\n";
  std::string_view table;
  for (const PlantKey& key : keys) {
    // Splits at the last dot: curves.hrc_0.c1 gives the table curves.hrc_0 and the key c1.
    const std::size_t last_dot = key.name.rfind('.');
    const std::string_view name_table = key.name.substr(0, last_dot);
    if (name_table != table) {
      const std::string_view section = name_table.substr(0, name_table.find('.'));
      // Writes a section's comment once, when the section changes: from curves.hrc_0 to
      // curves.hrc_1 the previous table already starts with curves, so only the new header
      // follows. This relies on no section name being the beginning of the one before it. The
      // blank line is left out where the text already ends with one, as after the opening comment.
      if (!table.starts_with(section))
        for (const Section& s : sections)
          if (s.name == section) text += std::string(text.ends_with("\n\n") ? "" : "\n") + "# " + std::string(s.comment) + "\n";
      text += std::string("[") + std::string(name_table) + "]\n";
      table = name_table;
    }
    text += "# " + std::string(key.comment) + "\n";
    text += std::string(key.name.substr(last_dot + 1)) + " = " + plant_number_text(key, plant) + "\n";
  }
  return text;
}

}  // namespace corvale
