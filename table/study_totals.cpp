/*
 * Sums table rows into hour-weighted totals and prints them as aligned text or as two CSV lines.
 * The caller runs one StudyTotals through add_row, row by row with the hours each stands for, then
 * hands it to a printer, with a second one when there is a changed case. Both printers walk
 * total_fields and read each total through its member pointer, so that list fixes which totals
 * appear and in what order.
 */
#include "table/study_totals.h"

#include <cstdio>

#include "model/figures.h"
#include "table/table_output.h"

namespace corvale {
namespace {

constexpr std::size_t gross_mwe_figure = result_index("gross_mwe");
constexpr std::size_t value_figure = result_index("value_per_day");
constexpr std::size_t gain_loss_figure = result_index("gain_loss_per_day");
constexpr std::size_t bp_alarm_figure = result_index("bp_alarm");
constexpr std::size_t dt_alarm_figure = result_index("dt_alarm");
constexpr std::size_t temp_alarm_figure = result_index("temp_alarm");

constexpr double hours_per_day = 24;
constexpr int name_width = 20;
constexpr int value_width = 18;

// A value with thousands grouped: two decimals, or none for a count.
std::string grouped(double value, bool is_count) {
  char text[64];
  std::snprintf(text, sizeof text, is_count ? "%.0f" : "%.2f", value);
  return with_thousands_grouped(text);
}

// Text already as wide as `width` comes back whole, so a very long number widens its line instead
// of losing digits.
std::string padded_left(std::string text, int width) {
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

std::string padded_right(std::string text, int width) {
  if (static_cast<int>(text.size()) < width) text.append(static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

}  // namespace

void add_row(StudyTotals& t, const TableRow& row, double hours) {
  t.hours += hours;
  t.rows += 1;
  // A failed row counts in the hours and the rows but returns before its figures are read, so it
  // adds nothing to energy, money or alarm hours. A row that did not converge goes on and is
  // summed.
  if (row.status == PointStatus::unable_to_compute) {
    t.rows_failed += 1;
    return;
  }
  const auto figure = [&row](std::size_t i) { return static_cast<double>(row.figures[i]); };
  t.mwh += figure(gross_mwe_figure) * hours;
  // A daily rate becomes an amount for the row's hours: 2400 a day over half an hour gives 2400 /
  // 24 * 0.5 = 50.
  t.value_usd += figure(value_figure) / hours_per_day * hours;
  t.gain_loss_usd += figure(gain_loss_figure) / hours_per_day * hours;
  if (row.figures[bp_alarm_figure] == 1) t.hours_bp_1 += hours;
  if (row.figures[bp_alarm_figure] == 2) t.hours_bp_2 += hours;
  if (row.figures[bp_alarm_figure] == 3) t.hours_trip += hours;
  if (row.figures[dt_alarm_figure] == 1) t.hours_rise_limit += hours;
  if (row.figures[temp_alarm_figure] == 1) t.hours_outlet_limit += hours;
  if (row.is_beyond_fit) t.hours_beyond_fit += hours;
  if (row.status == PointStatus::not_converged) t.rows_not_converged += 1;
}

std::string totals_text(const StudyTotals& given, const StudyTotals* changed) {
  std::string text = padded_right("Totals", name_width);
  if (changed) {
    text += padded_left("given", value_width) + padded_left("changed", value_width) + padded_left("change", value_width);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  text += '\n';
  for (const TotalField& f : total_fields) {
    double value = given.*f.value;
    text += padded_right(std::string(f.name), name_width) + padded_left(grouped(value, f.is_count), value_width);
    if (changed) {
      double other = changed->*f.value;
      // The change is taken before rounding, so it can differ from the printed pair: 1.004 and
      // 1.006 print as 1.00 and 1.01, their change as 0.00.
      text += padded_left(grouped(other, f.is_count), value_width) +
              padded_left(grouped(other - value, f.is_count), value_width);
    }
    text += '\n';
  }
  return text;
}

std::string totals_csv(const StudyTotals& given, const StudyTotals* changed) {
  std::string header, values;
  auto add = [&](std::string_view prefix, const TotalField& f, double value) {
    // Names and values grow in step, so this one test places the comma in both lines.
    if (!header.empty()) {
      header += ',';
      values += ',';
    }
    header += prefix;
    header += f.name;
    values += f.is_count ? std::to_string(static_cast<long long>(value)) : shortest_decimal(value);
  };
  for (const TotalField& f : total_fields) add("", f, given.*f.value);
  if (changed) {
    for (const TotalField& f : total_fields) add("changed_", f, changed->*f.value);
    for (const TotalField& f : total_fields) add("delta_", f, changed->*f.value - given.*f.value);
  }
  return header + '\n' + values + '\n';
}

}  // namespace corvale
