/*
 * Sums a study's rows, weighed by their hours, and writes the sums as text or CSV. Each row is
 * first classed as counted, failed or without a solution, which decides what it adds. With a
 * changed case, one call adds a pair of rows to the given totals, the changed totals and their
 * difference. Tallies are matched to solvers by index, so calls on the same totals need the same
 * solvers in the same order, printing included. Both printers take their list of totals from one
 * function and so show the same ones.
 */
#include "table/study/study_totals.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "model/figures.h"
#include "table/common/result_places.h"
#include "table/common/decimal_text.h"

namespace corvale {
namespace {


constexpr double hours_per_day = 24;
constexpr std::size_t name_width = 20;
constexpr std::size_t value_width = 18;
// Between a value column and the one before it, at the least.
constexpr std::size_t value_gap = 2;

// A value with thousands grouped: two decimals, or none for a count.
std::string grouped(double value, bool is_count) { return grouped_fixed(value, is_count ? 0 : 2); }

// Text already as wide as `width` comes back whole, never cut; "12" in a width of 5 gets three
// spaces before it.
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
  // A shutdown is kept out of the failures so that count_of makes it counted and its gain or loss
  // gets to add_signed.
  return !row.has_no_solution && row.status == PointStatus::unable_to_compute && !is_shutdown(row);
}

RowCount count_of(const TableRow& row) {
  if (row.has_no_solution) return RowCount::no_solution;
  if (has_failed(row)) return RowCount::failed;
  return RowCount::counted;
}

// The row's own part of each total, with `sign` 1 or -1.
void add_signed(StudyTotals& t, const TableRow& row, double hours, double sign) {
  const auto figure = [&row](std::size_t i) { return static_cast<double>(row.figures[i]); };
  // With sign -1 the hours are taken off: 6 h at an alarm in the given case alone leave -6 in the
  // difference.
  const auto hours_if = [&](bool holds) { return holds ? sign * hours : 0.0; };
  if (is_shutdown(row)) {
    // A shutdown has only this figure: -4800 $ a day over 12 h adds -4800 / 24 x 12 = -2400 $.
    // Returning here keeps the row's other figures out of the sums.
    t.gain_loss_usd += sign * (static_cast<double>(*row.shutdown_gain_loss_per_day) / hours_per_day * hours);
    return;
  }
  t.mwh += sign * (figure(gross_mwe_place) * hours);
  // Per-day figures become hourly before weighing: 2400 $ a day over 6 h adds 2400 / 24 x 6 = 600
  // $.
  t.value_usd += sign * (figure(value_per_day_place) / hours_per_day * hours);
  t.gain_loss_usd += sign * (figure(gain_loss_place) / hours_per_day * hours);
  // The level is one number, so a row adds its hours to one of these three at most: 6 h at level 3
  // go to hours_trip and not to levels 1 or 2.
  t.hours_bp_1 += hours_if(row.figures[bp_alarm_place] == 1);
  t.hours_bp_2 += hours_if(row.figures[bp_alarm_place] == 2);
  t.hours_trip += hours_if(row.figures[bp_alarm_place] == 3);
  t.hours_rise_limit += hours_if(row.figures[dt_alarm_place] == 1);
  t.hours_outlet_limit += hours_if(row.figures[temp_alarm_place] == 1);
  t.hours_beyond_fit += hours_if(row.is_beyond_fit);
  t.rows_not_converged += row.status == PointStatus::not_converged ? sign : 0.0;
}

// Each solver's tally, made when the first row comes.
void make_tallies(StudyTotals& t, StudySolverTotals solvers) {
  // Sizes that match mean the tallies are already made; going on would set the sums so far back to
  // zero.
  if (t.solvers.size() == solvers.size()) return;
  t.solvers.resize(solvers.size());
  for (std::size_t i = 0; i < solvers.size(); ++i) t.solvers[i].values.assign(solvers[i]->fields().size(), 0.0);
}

// The totals printed: every study's, then those of each solver shown.
struct PrintedTotal {
  std::string_view name;
  bool is_count;
  // A null `field` marks a solver's total, found by `solver` and `place`; it needs tallies already
  // made in `t`.
  double value(const StudyTotals& t) const { return field ? t.*field : t.solvers[solver].values[place]; }
  double StudyTotals::*field = nullptr;
  std::size_t solver = 0, place = 0;
};

std::vector<PrintedTotal> printed_totals(StudySolverTotals solvers, const StudyTotals& given) {
  std::vector<PrintedTotal> printed;
  for (const TotalField& f : total_fields) printed.push_back({f.name, f.is_count, f.value});
  // When no row was added, given.solvers is empty and the second bound stops the loop before it
  // reads a tally.
  for (std::size_t i = 0; i < solvers.size() && i < given.solvers.size(); ++i) {
    // The given case's tally decides for the changed and difference columns too, so that each name
    // has a value in all of them.
    if (!given.solvers[i].is_shown) continue;
    const std::span<const SolverTotal> fields = solvers[i]->fields();
    for (std::size_t k = 0; k < fields.size(); ++k) printed.push_back({fields[k].name, fields[k].is_count, nullptr, i, k});
  }
  return printed;
}

}  // namespace

void add_row(StudyTotals& t, const TableRow& row, double hours) {
  // Hours and rows go up before the row is classed, so they include failed rows and rows with no
  // solution.
  t.hours += hours;
  t.rows += 1;
  const RowCount count = count_of(row);
  if (count == RowCount::failed) t.rows_failed += 1;
  if (count == RowCount::counted) add_signed(t, row, hours, 1);
}

void add_point(StudyTotals& t, StudySolverTotals solvers, const SolvedPoint& point, double hours) {
  add_row(t, point.row, hours);
  make_tallies(t, solvers);
  const RowCount count = count_of(point.row);
  // Solvers are asked about failed rows too and told the class in `count`. is_shown is set and
  // never taken back, so one row with a result is enough.
  for (std::size_t i = 0; i < solvers.size(); ++i)
    if (solvers[i]->add(t.solvers[i].values, point, count, hours)) t.solvers[i].is_shown = true;
}

void add_points(StudyTotals& given_totals, ChangedTotals& totals, StudySolverTotals solvers, const SolvedPoint& given,
                const SolvedPoint& changed, double hours) {
  add_point(given_totals, solvers, given, hours);
  add_point(totals.changed, solvers, changed, hours);
  // add_point makes the tallies of the totals it adds to; the difference does not pass through it
  // and needs its own before add_change writes there.
  make_tallies(totals.delta, solvers);
  const bool has_given_failed = has_failed(given.row);
  const bool has_changed_failed = has_failed(changed.row);
  // Counted before the return below, which such rows take. A row with no solution is not a
  // failure: given failed and changed without a solution counts as failed in the given case only.
  if (has_given_failed && !has_changed_failed) totals.rows_failed_given_only += 1;
  if (has_changed_failed && !has_given_failed) totals.rows_failed_changed_only += 1;
  // A difference needs both sides; with one missing, the other's whole output would show as a
  // change.
  if (has_given_failed || has_changed_failed || given.row.has_no_solution || changed.row.has_no_solution) return;
  for (std::size_t i = 0; i < solvers.size(); ++i) solvers[i]->add_change(totals.delta.solvers[i].values, given, changed, hours);
  // Changed is added and given taken off: 990 MWe against 1000 over 2 h gives 1980 - 2000 = -20
  // MWh. A shutdown still takes part, with no energy on its side. Hours, rows and rows_failed are
  // not touched, so they stay 0 in the difference.
  add_signed(totals.delta, changed.row, hours, 1);
  add_signed(totals.delta, given.row, hours, -1);
}

std::string totals_text(StudySolverTotals solvers, const StudyTotals& given, const ChangedTotals* changed) {
  // Every value as text first: each column is as wide as its widest.
  std::vector<std::array<std::string, 3>> values;
  std::array<std::size_t, 3> widths{value_width, value_width, value_width};
  const std::vector<PrintedTotal> printed = printed_totals(solvers, given);
  std::vector<const PrintedTotal*> fields;
  for (const PrintedTotal& f : printed) {
    // These point into `printed`, which must not grow from here on.
    fields.push_back(&f);
    std::array<std::string, 3> row{grouped(f.value(given), f.is_count)};
    if (changed) {
      row[1] = grouped(f.value(changed->changed), f.is_count);
      row[2] = grouped(f.value(changed->delta), f.is_count);
    }
    // Without a changed case the last two texts are empty, and their columns keep the starting
    // width.
    for (std::size_t i = 0; i < 3; ++i) widths[i] = std::max(widths[i], row[i].size() + value_gap);
    values.push_back(std::move(row));
  }
  std::size_t names = name_width;
  for (const PrintedTotal* f : fields) names = std::max(names, f->name.size() + value_gap);
  // The one-sided counts have the longer names: rows_failed_changed_only has 24 letters and so
  // asks for 26, over the usual 20.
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

std::string totals_csv(StudySolverTotals solvers, const StudyTotals& given, const ChangedTotals* changed) {
  std::string header, values;
  auto add = [&](std::string_view prefix, std::string_view name, double value, bool is_count) {
    // An empty header marks the first column, which takes no comma; names and values get theirs
    // together and so stay in step.
    if (!header.empty()) {
      header += ',';
      values += ',';
    }
    header += prefix;
    header += name;
    // A count in the difference can be below zero, as when only the given case did not converge:
    // -1.
    values += is_count ? std::to_string(static_cast<long long>(value)) : shortest_decimal(value);
  };
  const std::vector<PrintedTotal> fields = printed_totals(solvers, given);
  for (const PrintedTotal& f : fields) add("", f.name, f.value(given), f.is_count);
  if (changed) {
    for (const PrintedTotal& f : fields) add("changed_", f.name, f.value(changed->changed), f.is_count);
    for (const PrintedTotal& f : fields) add("delta_", f.name, f.value(changed->delta), f.is_count);
    for (const OneSidedCount& count : one_sided_counts) add("", count.name, changed->*count.value, true);
  }
  return header + '\n' + values + '\n';
}

}  // namespace corvale
