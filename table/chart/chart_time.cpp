#include "table/chart/chart_time.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iterator>

namespace corvale {
namespace {

constexpr double seconds_per_day = 86400;

// Seconds from 1970-01-01T00:00 to midnight of a date.
double day_seconds(std::chrono::year_month_day date) {
  return static_cast<double>(std::chrono::sys_days{date}.time_since_epoch().count()) * seconds_per_day;
}

// ---------------------------------------------------------------------------
// Labels

// A label read from its start: each take_ reads what it names and moves on,
// or reads nothing.
struct LabelReader {
  std::string_view text;
  std::size_t at = 0;

  bool is_done() const { return at == text.size(); }
  bool is_at(char ch) const { return at < text.size() && text[at] == ch; }
  bool take(char ch) {
    if (!is_at(ch)) return false;
    ++at;
    return true;
  }
  // `count` decimal digits as a number; -1 (reading nothing) when there
  // are fewer.
  int take_digits(std::size_t count) {
    if (text.size() - at < count) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    at += count;
    return value;
  }
};

// YYYY-MM-DD, a day that exists.
std::optional<std::chrono::year_month_day> take_date(LabelReader& r) {
  int year = r.take_digits(4);
  if (year < 0 || !r.take('-')) return std::nullopt;
  int month = r.take_digits(2);
  if (month < 0 || !r.take('-')) return std::nullopt;
  int day = r.take_digits(2);
  if (day < 0) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                   std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  return date;
}

// A fraction of a second after its '.' or ','; 0 when there is none.
std::optional<double> take_fraction(LabelReader& r) {
  if (!r.take('.') && !r.take(',')) return 0.0;
  // Digits read as a whole number over its power of ten, both exact up to
  // the fifteen digits a double holds; further digits are read and left
  // out.
  constexpr int kept_digits = 15;
  double digits = 0, scale = 1;
  std::size_t first = r.at;
  for (int digit, count = 0; (digit = r.take_digits(1)) >= 0; ++count) {
    if (count >= kept_digits) continue;
    digits = digits * 10 + digit;
    scale *= 10;
  }
  if (r.at == first) return std::nullopt;
  return digits / scale;
}

// HH:MM, HH:MM:SS or HH:MM:SS.fff as seconds since midnight.
std::optional<double> take_clock(LabelReader& r) {
  int hour = r.take_digits(2);
  if (hour < 0 || hour > 23 || !r.take(':')) return std::nullopt;
  int minute = r.take_digits(2);
  if (minute < 0 || minute > 59) return std::nullopt;
  double seconds = hour * 3600 + minute * 60;
  if (!r.take(':')) return seconds;
  int second = r.take_digits(2);
  if (second < 0 || second > 59) return std::nullopt;
  std::optional<double> fraction = take_fraction(r);
  if (!fraction) return std::nullopt;
  return seconds + second + *fraction;
}

// Z, +HH, +HHMM or +HH:MM (or '-') as seconds east of UTC; 0 when there is
// no zone.
std::optional<int> take_zone(LabelReader& r) {
  if (r.take('Z') || r.take('z')) return 0;
  int sign = r.take('+') ? 1 : r.take('-') ? -1 : 0;
  if (sign == 0) return 0;
  int hours = r.take_digits(2);
  if (hours < 0 || hours > 23) return std::nullopt;
  if (r.is_done()) return sign * hours * 3600;
  r.take(':');
  int minutes = r.take_digits(2);
  if (minutes < 0 || minutes > 59) return std::nullopt;
  return sign * (hours * 3600 + minutes * 60);
}

// ---------------------------------------------------------------------------
// Ticks

enum class TimeText { clock, day, month, year };
struct TimeStep {
  double seconds;  // a fixed step; 0 for a calendar step
  int months;      // a calendar step; 0 for a fixed one
  TimeText text;
};
constexpr TimeStep time_steps[] = {
    {60, 0, TimeText::clock},         {300, 0, TimeText::clock},       {900, 0, TimeText::clock},
    {1800, 0, TimeText::clock},       {3600, 0, TimeText::clock},      {3 * 3600, 0, TimeText::clock},
    {6 * 3600, 0, TimeText::clock},   {12 * 3600, 0, TimeText::clock}, {86400, 0, TimeText::day},
    {2 * 86400, 0, TimeText::day},    {7 * 86400, 0, TimeText::day},   {14 * 86400, 0, TimeText::day},
    {0, 1, TimeText::month},          {0, 3, TimeText::month},         {0, 12, TimeText::year},
    {0, 24, TimeText::year},          {0, 60, TimeText::year},         {0, 120, TimeText::year},
};
constexpr double most_time_ticks = 13;
constexpr double seconds_per_month = 30.436875 * seconds_per_day;

constexpr std::string_view month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string time_text(double seconds, TimeText kind) {
  using namespace std::chrono;
  double day_count = std::floor(seconds / seconds_per_day);
  int of_day = static_cast<int>(seconds - day_count * seconds_per_day);
  year_month_day date{sys_days{days(static_cast<int>(day_count))}};
  std::string_view month = month_names[static_cast<unsigned>(date.month()) - 1];
  char text[32];
  switch (kind) {
    case TimeText::clock: std::snprintf(text, sizeof text, "%02d:%02d", of_day / 3600, of_day / 60 % 60); break;
    case TimeText::day:
      std::snprintf(text, sizeof text, "%.3s %02u", month.data(), static_cast<unsigned>(date.day()));
      break;
    case TimeText::month: std::snprintf(text, sizeof text, "%.3s", month.data()); break;
    case TimeText::year: std::snprintf(text, sizeof text, "%d", static_cast<int>(date.year())); break;
  }
  return text;
}

// The ticks of one step over `w`: multiples of a fixed step, or the first
// days of every `months`th month counted from January of year 0.
std::vector<AxisTick> ticks_of(PlotWindow w, const TimeStep& step) {
  using namespace std::chrono;
  std::vector<AxisTick> ticks;
  if (step.seconds > 0) {
    for (double x : multiples_within(w.low, w.high, step.seconds)) ticks.push_back({x, time_text(x, step.text)});
    return ticks;
  }
  year_month_day first{sys_days{days(static_cast<int>(std::floor(w.low / seconds_per_day)))}};
  int month_index = static_cast<int>(first.year()) * 12 + static_cast<int>(static_cast<unsigned>(first.month())) - 1;
  month_index = (month_index + step.months - 1) / step.months * step.months;
  for (;; month_index += step.months) {
    year_month_day date{year{month_index / 12}, month{static_cast<unsigned>(month_index % 12 + 1)}, day{1}};
    double x = day_seconds(date);
    if (x > w.high) break;
    if (x >= w.low) ticks.push_back({x, time_text(x, step.text)});
  }
  return ticks;
}

// Whether each two neighbouring labels are at least twice the wider one's
// width apart, centre to centre.
bool is_readable(const std::vector<AxisTick>& ticks, PlotWindow w, double length_units, double height_units) {
  double units_per_second = length_units / (w.high - w.low);
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    double apart = (ticks[i].x - ticks[i - 1].x) * units_per_second;
    double wider = std::max(text_width_units(ticks[i].text, height_units),
                            text_width_units(ticks[i - 1].text, height_units));
    if (apart < 2 * wider) return false;
  }
  return true;
}

}  // namespace

std::optional<double> iso_seconds(std::string_view label) {
  LabelReader r{label};
  std::optional<std::chrono::year_month_day> date = take_date(r);
  if (!date) return std::nullopt;
  double seconds = day_seconds(*date);
  if (r.is_done()) return seconds;
  if (!r.take('T') && !r.take('t') && !r.take(' ')) return std::nullopt;
  std::optional<double> clock = take_clock(r);
  if (!clock) return std::nullopt;
  std::optional<int> zone = take_zone(r);
  if (!zone || !r.is_done()) return std::nullopt;
  return seconds + *clock - *zone;
}

std::vector<AxisTick> time_ticks(PlotWindow w, double length_units, double height_units) {
  double span = w.high - w.low;
  for (const TimeStep& step : time_steps) {
    double length = step.seconds > 0 ? step.seconds : step.months * seconds_per_month;
    if (span / length > most_time_ticks) continue;
    std::vector<AxisTick> ticks = ticks_of(w, step);
    if (is_readable(ticks, w, length_units, height_units)) return ticks;
  }
  return ticks_of(w, time_steps[std::size(time_steps) - 1]);
}

}  // namespace corvale
