#include "table/study/study_totals.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "model/figures.h"
#include "table/study/power_search.h"
#include "table/common/result_places.h"
#include "table/study/table_output.h"

namespace corvale {
namespace {


constexpr double hours_per_day = 24;
constexpr std::size_t name_width = 20;
constexpr std::size_t value_width = 18;
// Between a value column and the one before it, at the least.
constexpr std::size_t value_gap = 2;

// A value with thousands grouped: two decimals, or none for a count.
std::string grouped(double value, bool is_count) { return grouped_fixed(value, is_count ? 0 : 2); }

std::string padded_left(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string padded_right(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The counts of rows failed in one case only, as text lines name them.
struct OneSidedCount {
  std::string_view name;
  double ChangedTotals::*value;
};
constexpr OneSidedCount one_sided_counts[] = {
    {"rows_failed_given_only", &ChangedTotals::rows_failed_given_only},
    {"rows_failed_changed_only", &ChangedTotals::rows_failed_changed_only},
};

// A row that adds nothing but its hours: it failed, and is no shutdown.
bool has_failed(const TableRow& row) {
  return row.is_fit_met() && row.status == PointStatus::unable_to_compute && !is_shutdown(row);
}

// What the limits cost in a row solved at its highest power; its loss only
// when `has_loss`.
void add_power_costs(StudyTotals& t, const TableRow& row, double hours, double sign, bool has_loss) {
  const PowerSearch& power = *row.power;
  const auto hours_if = [&](bool holds) { return holds ? sign * hours : 0.0; };
  t.hours_derated += hours_if(power.is_derated());
  t.hours_limits_not_met += hours_if(power.is_limits_not_met);
  const std::optional<float> lost = lost_mwe(row);
  if (lost && has_loss) {
    t.mwh_lost_to_limits += sign * (static_cast<double>(*lost) * hours);
    t.value_lost_usd += sign * (static_cast<double>(*lost) * power.price_per_mwh * hours);
  }
  t.hours_loss_unknown += hours_if(!lost);
  const bool is_bound = power.is_derated() || power.is_limits_not_met;
  t.hours_bound_bp += hours_if(is_bound && (power.binding & breaks_backpressure));
  t.hours_bound_rise += hours_if(is_bound && (power.binding & breaks_rise));
  t.hours_bound_outlet += hours_if(is_bound && (power.binding & breaks_outlet));
}

// The row's own part of each total, with `sign` 1 or -1; its loss to the
// limits only when `has_loss`.
void add_signed(StudyTotals& t, const TableRow& row, double hours, double sign, bool has_loss = true) {
  const auto figure = [&row](std::size_t i) { return static_cast<double>(row.figures[i]); };
  const auto hours_if = [&](bool holds) { return holds ? sign * hours : 0.0; };
  if (row.power) add_power_costs(t, row, hours, sign, has_loss);
  if (is_shutdown(row)) {
    t.gain_loss_usd += sign * (static_cast<double>(row.power->shutdown_gain_loss_per_day) / hours_per_day * hours);
    return;
  }
  t.mwh += sign * (figure(gross_mwe_place) * hours);
  t.value_usd += sign * (figure(value_per_day_place) / hours_per_day * hours);
  t.gain_loss_usd += sign * (figure(gain_loss_place) / hours_per_day * hours);
  t.hours_bp_1 += hours_if(row.figures[bp_alarm_place] == 1);
  t.hours_bp_2 += hours_if(row.figures[bp_alarm_place] == 2);
  t.hours_trip += hours_if(row.figures[bp_alarm_place] == 3);
  t.hours_rise_limit += hours_if(row.figures[dt_alarm_place] == 1);
  t.hours_outlet_limit += hours_if(row.figures[temp_alarm_place] == 1);
  t.hours_beyond_fit += hours_if(row.is_beyond_fit);
  t.rows_not_converged += row.status == PointStatus::not_converged ? sign : 0.0;
}

}  // namespace

void add_row(StudyTotals& t, const TableRow& row, double hours) {
  t.hours += hours;
  t.rows += 1;
  if (row.power) t.has_max_power = true;
  if (row.fit) t.has_fits = true;
  if (!row.is_fit_met()) {
    t.rows_unsolved += 1;
    t.hours_unsolved += hours;
    return;
  }
  if (has_failed(row)) {
    t.rows_failed += 1;
    return;
  }
  add_signed(t, row, hours, 1);
}

void add_rows(StudyTotals& given_totals, ChangedTotals& totals, const TableRow& given, const TableRow& changed,
              double hours) {
  add_row(given_totals, given, hours);
  add_row(totals.changed, changed, hours);
  const bool has_given_failed = has_failed(given);
  const bool has_changed_failed = has_failed(changed);
  if (has_given_failed && !has_changed_failed) totals.rows_failed_given_only += 1;
  if (has_changed_failed && !has_given_failed) totals.rows_failed_changed_only += 1;
  if (has_given_failed || has_changed_failed || !given.is_fit_met() || !changed.is_fit_met()) return;
  // A loss known in one case only would count as a change what no change made.
  const bool has_loss = lost_mwe(given) && lost_mwe(changed);
  add_signed(totals.delta, changed, hours, 1, has_loss);
  add_signed(totals.delta, given, hours, -1, has_loss);
}

std::string totals_text(const StudyTotals& given, const ChangedTotals* changed) {
  // Every value as text first: each column is as wide as its widest.
  std::vector<std::array<std::string, 3>> values;
  std::array<std::size_t, 3> widths{value_width, value_width, value_width};
  std::vector<const TotalField*> fields;
  for (const TotalField& f : total_fields) {
    if (!f.is_printed_for(given)) continue;
    fields.push_back(&f);
    std::array<std::string, 3> row{grouped(given.*f.value, f.is_count)};
    if (changed) {
      row[1] = grouped(changed->changed.*f.value, f.is_count);
      row[2] = grouped(changed->delta.*f.value, f.is_count);
    }
    for (std::size_t i = 0; i < 3; ++i) widths[i] = std::max(widths[i], row[i].size() + value_gap);
    values.push_back(std::move(row));
  }
  std::size_t names = name_width;
  for (const TotalField* f : fields) names = std::max(names, f->name.size() + value_gap);
  if (changed)
    for (const OneSidedCount& count : one_sided_counts) names = std::max(names, count.name.size() + value_gap);
  std::string text = padded_right("Totals", names);
  if (changed)
    text += padded_left("given", widths[0]) + padded_left("changed", widths[1]) + padded_left("change", widths[2]);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  text += '\n';
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += padded_right(std::string(fields[i]->name), names) + padded_left(values[i][0], widths[0]);
    if (changed) text += padded_left(values[i][1], widths[1]) + padded_left(values[i][2], widths[2]);
    text += '\n';
  }
  if (changed)
    for (const OneSidedCount& count : one_sided_counts)
      text += padded_right(std::string(count.name), names) + padded_left(grouped(changed->*count.value, true), widths[0]) +
              '\n';
  return text;
}

std::string totals_csv(const StudyTotals& given, const ChangedTotals* changed) {
  std::string header, values;
  auto add = [&](std::string_view prefix, std::string_view name, double value, bool is_count) {
    if (!header.empty()) {
      header += ',';
      values += ',';
    }
    header += prefix;
    header += name;
    values += is_count ? std::to_string(static_cast<long long>(value)) : shortest_decimal(value);
  };
  std::vector<const TotalField*> fields;
  for (const TotalField& f : total_fields)
    if (f.is_printed_for(given)) fields.push_back(&f);
  for (const TotalField* f : fields) add("", f->name, given.*f->value, f->is_count);
  if (changed) {
    for (const TotalField* f : fields) add("changed_", f->name, changed->changed.*f->value, f->is_count);
    for (const TotalField* f : fields) add("delta_", f->name, changed->delta.*f->value, f->is_count);
    for (const OneSidedCount& count : one_sided_counts) add("", count.name, changed->*count.value, true);
  }
  return header + '\n' + values + '\n';
}

}  // namespace corvale
