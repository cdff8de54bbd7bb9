#include "table/table_plot.h"

#include <fcntl.h>
#include <plplot.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

#include "table/sweep_points.h"
#include "table/table_output.h"

namespace corvale {
namespace {

constexpr std::size_t bp_alarm_figure = result_index("bp_alarm");

// A point's byte per case: its PointStatus, whether it is beyond fit, and
// its backpressure level (0 for a failed row, which has none).
constexpr std::uint8_t status_mask = 0x03;
constexpr std::uint8_t beyond_fit_flag = 0x04;
constexpr int bp_level_shift = 3;

std::uint8_t point_flags(const TableRow& row) {
  std::uint8_t flags = static_cast<std::uint8_t>(row.status);
  if (row.is_beyond_fit) flags |= beyond_fit_flag;
  if (row.status != PointStatus::unable_to_compute) {
    int level = std::clamp(static_cast<int>(row.figures[bp_alarm_figure]), 0, 3);
    flags = static_cast<std::uint8_t>(flags | level << bp_level_shift);
  }
  return flags;
}

PointStatus status_of(std::uint8_t flags) { return static_cast<PointStatus>(flags & status_mask); }
int bp_level_of(std::uint8_t flags) { return flags >> bp_level_shift & 3; }

// The mark of a row that is no sound solution; empty for a sound one. One
// mark per row: failure hides everything else, and an unconverged row is
// usually beyond fit as well.
std::string_view mark_of(std::uint8_t flags) {
  if (status_of(flags) == PointStatus::unable_to_compute) return failed_mark;
  if (status_of(flags) == PointStatus::not_converged) return not_converged_mark;
  if (flags & beyond_fit_flag) return beyond_fit_mark;
  return {};
}

// The page, in page units (points of an SVG; a PNG has png_scale pixels to
// the unit).
constexpr double page_width_units = 1000;
constexpr double plot_left = 104;       // room for the y tick labels and title
constexpr double plot_right = 740;
constexpr double legend_left = 762;
constexpr double legend_right = 992;
constexpr double header_height = 94;    // a title and four lines
constexpr double panel_height = 210;
constexpr double panel_gap = 14;
constexpr double strip_lane_height = 14;
constexpr double strip_most_height = 112;
constexpr double footer_height = 60;    // x tick labels and title
constexpr double page_dpi = 72;         // so that a page unit is a typographic point
constexpr double png_scale = 1.5;       // PNG pixels per page unit

// Line widths are in device units, and the cairo driver sizes its text in
// them too, whatever the page's resolution: both are scaled with a PNG's
// pixels. Set once per drawing, in the drawing process.
double device_scale = 1;
void line_width(double units) { plwidth(units * device_scale); }

// Text heights in page units, PLplot's (about three quarters of the font
// size that SVG gives); PLplot takes millimetres.
constexpr double title_text_units = 12;
constexpr double body_text_units = 9;
constexpr double small_text_units = 8;
constexpr double mark_text_units = 9;
constexpr double units_per_mm = page_dpi / 25.4;

// Colours of cmap0.
enum Colour : PLINT {
  white = 0,
  black,
  grid_grey,
  header_grey,
  bp_level_1,
  bp_level_2,
  bp_level_3,
  bp_shade_1,
  bp_shade_2,
  bp_shade_3,
  lane_slot,      // set to each curve's colour in turn
  colour_count,
};
struct PaletteEntry {
  Colour index;
  PlotColour rgb;
  double alpha;
};
constexpr PaletteEntry palette[] = {
    {white, {255, 255, 255}, 1},       {black, {0, 0, 0}, 1},
    {grid_grey, {214, 214, 214}, 1},   {header_grey, {70, 70, 70}, 1},
    {bp_level_1, {240, 215, 90}, 1},   {bp_level_2, {240, 150, 70}, 1},
    {bp_level_3, {205, 50, 40}, 1},    {bp_shade_1, {240, 215, 90}, 0.22},
    {bp_shade_2, {240, 150, 70}, 0.22}, {bp_shade_3, {205, 50, 40}, 0.22},
    {lane_slot, {0, 0, 0}, 1},
};

// What the backpressure levels mean, for the legend.
constexpr std::string_view bp_level_names[] = {"", "BP 1: above recommended", "BP 2: high backpressure",
                                               "BP 3: reactor trip"};

constexpr PlotColour given_colour = {31, 84, 168};
constexpr PlotColour changed_colour = {176, 38, 140};
// A sequential scale, dark to light, that stays visible on white.
constexpr PlotColour grid_scale[] = {{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}};

// Most curves the legend names one by one; beyond that it names some.
constexpr std::size_t most_legend_curves = 8;

// Exit statuses of the drawing process beyond 0 and 1.
constexpr int child_device_missing = 3;

// ---------------------------------------------------------------------------
// Dates

// Seconds from 1970-01-01T00:00 to a date and time of the Gregorian
// calendar, no zone.
double elapsed_seconds(int year, unsigned month, unsigned day, int hour, int minute, int second) {
  using namespace std::chrono;
  sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
  return static_cast<double>(date.time_since_epoch().count()) * 86400 + hour * 3600 + minute * 60 + second;
}

// The `count` decimal digits of `text` from `at` as a number; -1 when one
// is no digit.
int digits_at(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// ---------------------------------------------------------------------------
// Text

// Sets the height of the text that follows, in page units.
void text_height(double units) { plschr(units * device_scale / units_per_mm, 1.0); }

// Sets the height of text that must fit in `width_units`: `units`, or less
// for a longer text, down to two thirds of it (beyond which it is cut).
void fitted_text_height(std::string_view text, double units, double width_units);

// PLplot reads '#' as the start of an escape; a '#' of ours is doubled.
std::string plplot_text(std::string_view text) {
  std::string escaped;
  for (char ch : text) {
    escaped += ch;
    if (ch == '#') escaped += '#';
  }
  return escaped;
}

// A figure's axis title: its heading and unit.
std::string figure_title(const Figure& f) { return std::string(f.heading) + " (" + std::string(f.unit) + ")"; }

// An input's axis title: its name, and its unit unless it is a fraction.
std::string input_title(const OperatorInput& input) {
  if (input.unit == "unit") return std::string(input.name);
  return std::string(input.name) + " (" + std::string(input.unit) + ")";
}

// ---------------------------------------------------------------------------
// Ticks

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about
// `parts` parts.
double nice_step(double span, double parts) {
  double raw = span / parts;
  double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double normal = raw / magnitude;
  double factor = normal < 1.5 ? 1 : normal < 3.5 ? 2 : normal < 7.5 ? 5 : 10;
  return factor * magnitude;
}

// The next coarser step of 1, 2 or 5 times a power of ten.
double coarser_step(double step) {
  double magnitude = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  double normal = std::round(step / magnitude);
  return (normal < 2 ? 2 : normal < 5 ? 5 : 10) * magnitude;
}

// A tick value with the step's decimals and its thousands grouped.
std::string tick_text(double value, double step) {
  int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  double rounded = std::round(value / step) * step;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, rounded);
  std::string s = text;
  if (s.find_first_not_of("-0.") == std::string::npos) s = decimals ? "0." + std::string(decimals, '0') : "0";
  return with_thousands_grouped(s);
}

// Rough width of a line of text, in page units: a sans-serif character is
// about three quarters of PLplot's text height wide.
double text_width_units(std::string_view text, double height_units) {
  return static_cast<double>(text.size()) * height_units * 0.75;
}

// The ticks of an axis from `low` to `high`: the multiples of `step`.
std::vector<double> multiples_within(double low, double high, double step) {
  std::vector<double> ticks;
  auto last = static_cast<long long>(std::floor(high / step));
  for (auto k = static_cast<long long>(std::ceil(low / step)); k <= last; ++k) ticks.push_back(static_cast<double>(k) * step);
  return ticks;
}

// The widest tick label of an axis from `low` to `high` by `step`.
double widest_tick_units(double low, double high, double step) {
  double widest = 0;
  for (double tick : multiples_within(low, high, step))
    widest = std::max(widest, text_width_units(tick_text(tick, step), body_text_units));
  return widest;
}

// A step of about `parts` parts whose labels, set `length_units` apart at
// most, leave at least their own width between them.
double readable_step(PlotWindow w, double parts, double length_units) {
  double span = w.high - w.low;
  double step = nice_step(span, parts);
  while (span / step * 2 * widest_tick_units(w.low, w.high, step) > length_units) step = coarser_step(step);
  return step;
}

void fitted_text_height(std::string_view text, double units, double width_units) {
  double width = text_width_units(text, units);
  double fitted = width > width_units ? units * width_units / width : units;
  text_height(std::max(fitted, units * 2 / 3));
}

struct TickSteps {
  double x, y;  // axis units
};

void tick_label(PLINT axis, PLFLT value, char* label, PLINT length, PLPointer data) {
  const TickSteps& steps = *static_cast<const TickSteps*>(data);
  std::string text = tick_text(value, axis == PL_X_AXIS ? steps.x : steps.y);
  std::snprintf(label, static_cast<std::size_t>(length), "%s", text.c_str());
}

// Ticks of a time axis: a step of minutes, hours or days from midnight of
// 1970-01-01, or of calendar months or years, whichever is the finest that
// gives at most max_time_ticks.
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
constexpr double max_time_ticks = 13;
constexpr double seconds_per_month = 30.436875 * 86400;

struct Tick {
  double x;
  std::string text;
};

std::string time_text(double seconds, TimeText kind) {
  using namespace std::chrono;
  static constexpr std::string_view month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  double day_count = std::floor(seconds / 86400);
  int of_day = static_cast<int>(seconds - day_count * 86400);
  year_month_day date{sys_days{days(static_cast<int>(day_count))}};
  char text[32];
  std::string_view month = month_names[static_cast<unsigned>(date.month()) - 1];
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

std::vector<Tick> time_ticks(PlotWindow w) {
  using namespace std::chrono;
  double span = w.high - w.low;
  const TimeStep* step = &time_steps[std::size(time_steps) - 1];
  for (const TimeStep& s : time_steps) {
    double length = s.seconds > 0 ? s.seconds : s.months * seconds_per_month;
    if (span / length <= max_time_ticks) {
      step = &s;
      break;
    }
  }
  std::vector<Tick> ticks;
  if (step->seconds > 0) {
    for (double x : multiples_within(w.low, w.high, step->seconds)) ticks.push_back({x, time_text(x, step->text)});
    return ticks;
  }
  year_month_day first{sys_days{days(static_cast<int>(std::floor(w.low / 86400)))}};
  int month_index = static_cast<int>(first.year()) * 12 + static_cast<int>(static_cast<unsigned>(first.month())) - 1;
  month_index = (month_index + step->months - 1) / step->months * step->months;
  for (;; month_index += step->months) {
    double x = elapsed_seconds(month_index / 12, static_cast<unsigned>(month_index % 12 + 1), 1, 0, 0, 0);
    if (x > w.high) break;
    if (x >= w.low) ticks.push_back({x, time_text(x, step->text)});
  }
  return ticks;
}

// ---------------------------------------------------------------------------
// The drawing process

struct ChildOutcome {
  bool is_ok;
  int exit_code;        // the child's exit status; -1 when a signal ended it
  std::string message;  // what it wrote on its standard error
};

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Runs `work` in a child process whose standard input and output are
// /dev/null and whose standard error comes back here; the child ends with
// what `work` returns (1 when it throws), without running any exit handler
// or flushing any buffer it shares with this process.
ChildOutcome run_apart(const std::function<int()>& work) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw PlotError(std::string("cannot start PLplot: ") + std::strerror(errno));
  pid_t pid = ::fork();
  if (pid < 0) {
    int error = errno;
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    throw PlotError(std::string("cannot start PLplot: ") + std::strerror(error));
  }
  if (pid == 0) {
    ::close(pipe_fds[0]);
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      ::dup2(null_fd, STDIN_FILENO);
      ::dup2(null_fd, STDOUT_FILENO);
    }
    ::dup2(pipe_fds[1], STDERR_FILENO);
    int code = 1;
    try {
      code = work();
    } catch (const std::exception& e) {
      write_all(STDERR_FILENO, e.what());
    } catch (...) {
    }
    ::_exit(code);
  }
  ::close(pipe_fds[1]);
  std::string message;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (message.size() < 65536) message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ChildOutcome outcome{false, -1, message};
  if (WIFEXITED(status)) {
    outcome.exit_code = WEXITSTATUS(status);
    outcome.is_ok = outcome.exit_code == 0;
  }
  return outcome;
}

// A stream's bytes written to a file descriptor, with the first error
// kept.
struct FileSink {
  int fd;
  int error;  // errno of the first failed write; 0 while none failed
};

ssize_t write_to_sink(void* cookie, const char* bytes, std::size_t size) {
  FileSink& sink = *static_cast<FileSink*>(cookie);
  for (std::size_t done = 0; done < size;) {
    ssize_t n = ::write(sink.fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (sink.error == 0) sink.error = n < 0 ? errno : ENOSPC;
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(size);
}

// The last line of what PLplot said, without PLplot's banners.
std::string last_words(const std::string& message) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < message.size()) {
    std::size_t end = std::min(message.find('\n', start), message.size());
    std::string line = message.substr(start, end - start);
    if (!line.empty() && line.find("***") == std::string::npos && line != "Program aborted") lines.push_back(line);
    start = end + 1;
  }
  return lines.empty() ? std::string() : lines.back();
}

// PLplot's fatal errors end the drawing process at once, with the reason.
int on_plplot_fatal(PLCHAR_VECTOR message) {
  write_all(STDERR_FILENO, std::string("PLplot: ") + (message ? message : "fatal error") + "\n");
  ::_exit(1);
}

bool has_plplot_device(std::string_view name) {
  constexpr int most_devices = 256;
  std::vector<PLCHAR_VECTOR> menus(most_devices), names(most_devices);
  PLCHAR_VECTOR* menu_list = menus.data();
  PLCHAR_VECTOR* name_list = names.data();
  int count = most_devices;
  plgDevs(&menu_list, &name_list, &count);
  for (int i = 0; i < count; ++i)
    if (name_list[i] && name == name_list[i]) return true;
  return false;
}

std::string missing_device_text(PlotFormat format) {
  std::string device(plot_device(format));
  if (format == PlotFormat::png)
    return "PLplot offers no " + device + " device for PNG: install the Debian package plplot-driver-cairo";
  return "PLplot offers no " + device + " device for SVG: install the Debian package libplplot17";
}

}  // namespace

// ---------------------------------------------------------------------------

PlotFormat plot_format(std::string_view path) {
  constexpr std::string_view png = ".png";
  if (path.size() < png.size()) return PlotFormat::svg;
  std::string_view end = path.substr(path.size() - png.size());
  bool is_png = std::equal(end.begin(), end.end(), png.begin(),
                           [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
  return is_png ? PlotFormat::png : PlotFormat::svg;
}

std::string_view plot_device(PlotFormat format) { return format == PlotFormat::png ? "pngcairo" : "svg"; }

PlotColour lane_colour(std::size_t outer_index, std::size_t outer_count, bool is_changed_case) {
  if (outer_count <= 1) return is_changed_case ? changed_colour : given_colour;
  double along = static_cast<double>(outer_index) / static_cast<double>(outer_count - 1) *
                 static_cast<double>(std::size(grid_scale) - 1);
  std::size_t stop = std::min(static_cast<std::size_t>(along), std::size(grid_scale) - 2);
  double t = along - static_cast<double>(stop);
  auto mix = [&](std::uint8_t a, std::uint8_t b) {
    double value = a + (b - a) * t;
    if (is_changed_case) value += (255 - value) * 0.5;
    return static_cast<std::uint8_t>(std::lround(value));
  };
  const PlotColour& from = grid_scale[stop];
  const PlotColour& to = grid_scale[stop + 1];
  return {mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue)};
}

PlotLayout plot_layout(std::size_t figure_count, std::size_t lane_count) {
  double strip_height = std::clamp(static_cast<double>(lane_count) * strip_lane_height, strip_lane_height,
                                   strip_most_height);
  double n = static_cast<double>(figure_count);
  PlotLayout layout;
  layout.page_width = page_width_units;
  layout.page_height = header_height + n * (panel_height + panel_gap) + strip_height + footer_height;
  double top = layout.page_height - header_height;
  layout.header = {plot_left, top, legend_right, layout.page_height};
  for (std::size_t i = 0; i < figure_count; ++i) {
    layout.panels.push_back({plot_left, top - panel_height, plot_right, top});
    top -= panel_height + panel_gap;
  }
  layout.strip = {plot_left, footer_height, plot_right, footer_height + strip_height};
  layout.legend = {legend_left, footer_height, legend_right, layout.page_height - header_height};
  return layout;
}

PlotWindow plot_y_window(double lowest, double highest) {
  if (lowest == highest) {
    double pad = std::max(1.0, std::abs(lowest) / 100);
    return {lowest - pad, highest + pad};
  }
  double pad = (highest - lowest) / 20;
  return {lowest - pad, highest + pad};
}

double failed_mark_y(PlotWindow y) { return y.low + (y.high - y.low) / 44; }

PlotWindow plot_x_window(double lowest, double highest) {
  if (lowest == highest) return {lowest - 1, highest + 1};
  double pad = (highest - lowest) / 100;
  return {lowest - pad, highest + pad};
}

std::optional<double> iso_seconds(std::string_view label) {
  if (label.size() != 10 && label.size() != 16 && label.size() != 19) return std::nullopt;
  if (label[4] != '-' || label[7] != '-') return std::nullopt;
  int year = digits_at(label, 0, 4), month = digits_at(label, 5, 2), day = digits_at(label, 8, 2);
  int hour = 0, minute = 0, second = 0;
  if (label.size() > 10) {
    if (label[10] != 'T' || label[13] != ':') return std::nullopt;
    hour = digits_at(label, 11, 2);
    minute = digits_at(label, 14, 2);
    if (label.size() == 19) {
      if (label[16] != ':') return std::nullopt;
      second = digits_at(label, 17, 2);
    }
  }
  if (year < 0 || month < 1 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59)
    return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                                   std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  return elapsed_seconds(year, static_cast<unsigned>(month), static_cast<unsigned>(day), hour, minute, second);
}

// ---------------------------------------------------------------------------

class TablePlot::State {
 public:
  std::string path;
  PlotFormat format = PlotFormat::svg;
  int fd = -1;              // the file, open for writing
  bool is_created = false;  // the file did not exist before
  bool is_drawn = false;

  std::string title;                       // what is drawn against what; a series' x is known at the end
  std::string change_title;                // ", given and changed", or empty
  std::vector<std::string> computed_lines;  // the preamble: series, baseline, change, fixed inputs
  std::string x_title;
  std::vector<std::size_t> figures;        // places in result_figures
  std::size_t cases = 1;                   // 2 with a changed case
  std::string changed_name;                // legend name of the changed case
  std::string outer_name;                  // a grid's outer input; empty for no grid
  std::size_t sweep_count = 0;             // inputs swept: 0 to 2
  bool is_series = false;
  bool is_time_axis = false;               // x is time: every series label is one
  std::string first_label, last_label;
  std::string label_header;

  std::vector<double> x;                   // per point
  std::vector<float> values;               // per point, case and chosen figure
  std::vector<std::uint8_t> flags;         // per point and case
  std::vector<std::size_t> block_starts;   // first point of each outer value
  std::vector<float> outer_values;

  std::size_t point_count() const { return x.size(); }
  std::size_t block_count() const { return block_starts.size(); }
  std::size_t lane_count() const { return block_count() * cases; }
  std::size_t block_end(std::size_t block) const {
    return block + 1 < block_count() ? block_starts[block + 1] : point_count();
  }
  float value(std::size_t point, std::size_t c, std::size_t panel) const {
    return values[(point * cases + c) * figures.size() + panel];
  }
  std::uint8_t flag(std::size_t point, std::size_t c) const { return flags[point * cases + c]; }
  bool is_drawable(std::size_t point, std::size_t c, std::size_t panel) const {
    return status_of(flag(point, c)) != PointStatus::unable_to_compute && std::isfinite(value(point, c, panel));
  }

  void draw(std::FILE* file) const;

 private:
  struct Frame {
    PlotLayout layout;
    PlotWindow x_window;
    std::vector<PlotWindow> y_windows;
    double x_step;              // numeric x ticks
    std::vector<Tick> x_ticks;  // time ticks
  };
  Frame frame() const;
  void set_viewport(const Frame& f, const PlotBox& box) const;
  void draw_header(const Frame& f) const;
  void draw_x_grid(const Frame& f, PlotWindow y) const;
  void draw_bands(const Frame& f, std::size_t block, std::size_t c, double y_low, double y_high, int colour_base) const;
  void draw_panel(const Frame& f, std::size_t panel) const;
  void draw_curve(const Frame& f, std::size_t panel, std::size_t block, std::size_t c) const;
  void draw_strip(const Frame& f) const;
  void draw_legend(const Frame& f) const;
  void select_lane_colour(std::size_t block, std::size_t c) const;
  std::string lane_name(std::size_t block, std::size_t c, bool is_short = false) const;
};

TablePlot::TablePlot(const TableRequest& request, const PlantState& start, const Series* series)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.path = request.plot_path;
  s.format = plot_format(s.path);
  s.figures = request.plot_figures;
  s.cases = request.has_changes() ? 2 : 1;
  s.is_series = series != nullptr;
  s.sweep_count = request.sweeps.size();
  s.is_time_axis = series && series->has_label;
  if (series) s.label_header = series->label_header;

  std::string headings;
  for (std::size_t i = 0; i < s.figures.size(); ++i)
    headings += (i == 0 ? "" : i + 1 == s.figures.size() ? " and " : ", ") + std::string(result_figures[s.figures[i]].heading);
  if (!request.sweeps.empty()) {
    const SweepRange& inner = request.sweeps.back();
    s.title = headings + " against " + inner.text;
    s.x_title = input_title(*inner.input);
    if (request.sweeps.size() == 2) {
      s.outer_name = std::string(request.sweeps[0].input->name);
      s.title += ", one curve per " + request.sweeps[0].text;
    }
  } else {
    s.title = headings + (series ? "" : " at the one point of the table");
    s.x_title = "row";
  }
  if (request.has_changes()) {
    s.change_title = ", given and changed";
    s.changed_name = "changed:";
    for (const InputChange& c : request.changes) {
      s.changed_name += ' ';
      s.changed_name += c.input->name;
      s.changed_name += c.delta < 0 ? " " : " +";
      s.changed_name += shortest_single(c.delta);
    }
  }
  TableRequest as_text = request;
  as_text.is_csv = false;
  std::string preamble = table_preamble(as_text, start, series);
  for (std::size_t at = 0; at < preamble.size();) {
    std::size_t end = std::min(preamble.find('\n', at), preamble.size());
    if (end > at) s.computed_lines.push_back(preamble.substr(at, end - at));
    at = end + 1;
  }

  // Both checks come before the table, so that a chart that cannot be made
  // costs no collecting.
  PlotFormat format = s.format;
  ChildOutcome device = run_apart([format] {
    plsexit(on_plplot_fatal);
    return has_plplot_device(plot_device(format)) ? 0 : child_device_missing;
  });
  if (!device.is_ok) {
    if (device.exit_code == child_device_missing) throw PlotError(missing_device_text(s.format));
    throw PlotError("cannot draw the chart to '" + s.path + "': " + last_words(device.message));
  }
  s.fd = ::open(s.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (s.fd >= 0) {
    s.is_created = true;
  } else if (errno == EEXIST) {
    s.fd = ::open(s.path.c_str(), O_WRONLY | O_CLOEXEC);
  }
  if (s.fd < 0) throw PlotError("cannot write the chart to '" + s.path + "': " + std::strerror(errno));
  // A chart goes to a file of its own, never into the table's stream.
  struct stat info, table_info;
  std::string_view refusal;
  if (::fstat(s.fd, &info) == 0 && !S_ISREG(info.st_mode)) refusal = "not a regular file";
  if (::fstat(STDOUT_FILENO, &table_info) == 0 && info.st_dev == table_info.st_dev && info.st_ino == table_info.st_ino)
    refusal = "it is the standard output, which holds the table";
  if (!refusal.empty()) {
    ::close(s.fd);
    s.fd = -1;
    throw PlotError("cannot write the chart to '" + s.path + "': " + std::string(refusal));
  }
}

TablePlot::~TablePlot() {
  if (state_->fd >= 0) ::close(state_->fd);
  if (state_->is_created && !state_->is_drawn) ::unlink(state_->path.c_str());
}

void TablePlot::add(const TableRow& row, const TableRow* changed, std::string_view label) {
  State& s = *state_;
  std::size_t point = s.point_count();
  double x = static_cast<double>(point + 1);
  if (s.is_series) {
    std::optional<double> seconds = s.is_time_axis ? iso_seconds(label) : std::nullopt;
    s.is_time_axis = seconds.has_value();
    if (seconds) x = *seconds;
    if (point == 0) s.first_label = std::string(label);
    s.last_label = std::string(label);
  } else if (s.sweep_count > 0) {
    x = row.swept_values[s.sweep_count - 1];
  }
  bool is_new_block = point == 0 || (!s.outer_name.empty() && row.swept_values[0] != s.outer_values.back());
  if (is_new_block) {
    s.block_starts.push_back(point);
    s.outer_values.push_back(row.swept_values[0]);
  }
  s.x.push_back(x);
  for (std::size_t c = 0; c < s.cases; ++c) {
    const TableRow& r = c == 0 || !changed ? row : *changed;
    for (std::size_t figure : s.figures) s.values.push_back(r.figures[figure]);
    s.flags.push_back(point_flags(r));
  }
}

void TablePlot::draw() {
  State& s = *state_;
  if (s.point_count() == 0) throw PlotError("no rows to draw in '" + s.path + "'");
  if (s.is_series && !s.is_time_axis) {
    for (std::size_t i = 0; i < s.point_count(); ++i) s.x[i] = static_cast<double>(i + 1);
    s.x_title = "row of the series";
    s.title += " by row of the series";
  } else if (s.is_series) {
    s.x_title = s.label_header + " (" + s.first_label + " to " + s.last_label + ")";
    s.title += " over time";
  }
  s.title += s.change_title;
  s.change_title.clear();
  if (::ftruncate(s.fd, 0) != 0 || ::lseek(s.fd, 0, SEEK_SET) != 0)
    throw PlotError("cannot write the chart to '" + s.path + "': " + std::strerror(errno));
  const State& drawing = s;
  int fd = s.fd;
  ChildOutcome outcome = run_apart([&drawing, fd] {
    // PLplot closes the stream it is given, so the stream keeps its own
    // record of a failed write.
    FileSink sink{fd, 0};
    cookie_io_functions_t io{nullptr, write_to_sink, nullptr, nullptr};
    std::FILE* file = ::fopencookie(&sink, "w", io);
    if (!file) throw std::runtime_error(std::strerror(errno));
    drawing.draw(file);
    if (sink.error != 0) throw std::runtime_error(std::strerror(sink.error));
    return 0;
  });
  if (!outcome.is_ok) {
    std::string why = last_words(outcome.message);
    if (why.empty()) why = outcome.exit_code < 0 ? "PLplot ended abnormally" : "PLplot failed";
    if (s.is_created) ::unlink(s.path.c_str());
    s.is_created = false;
    throw PlotError("cannot write the chart to '" + s.path + "': " + why);
  }
  s.is_drawn = true;
}

// ---------------------------------------------------------------------------
// Drawing, in the drawing process

TablePlot::State::Frame TablePlot::State::frame() const {
  Frame f;
  f.layout = plot_layout(figures.size(), lane_count());
  auto [x_low, x_high] = std::minmax_element(x.begin(), x.end());
  f.x_window = plot_x_window(*x_low, *x_high);
  for (std::size_t panel = 0; panel < figures.size(); ++panel) {
    double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
    for (std::size_t point = 0; point < point_count(); ++point)
      for (std::size_t c = 0; c < cases; ++c)
        if (is_drawable(point, c, panel)) {
          lowest = std::min(lowest, static_cast<double>(value(point, c, panel)));
          highest = std::max(highest, static_cast<double>(value(point, c, panel)));
        }
    if (lowest > highest) lowest = highest = 0;  // nothing computed
    f.y_windows.push_back(plot_y_window(lowest, highest));
  }
  f.x_step = readable_step(f.x_window, 8, f.layout.strip.right - f.layout.strip.left);
  if (is_time_axis) f.x_ticks = time_ticks(f.x_window);
  return f;
}

void TablePlot::State::set_viewport(const Frame& f, const PlotBox& box) const {
  plvpor(box.left / f.layout.page_width, box.right / f.layout.page_width, box.bottom / f.layout.page_height,
         box.top / f.layout.page_height);
}

void TablePlot::State::draw_header(const Frame& f) const {
  const PlotBox& box = f.layout.header;
  set_viewport(f, box);
  plwind(0, box.right - box.left, 0, box.top - box.bottom);
  double y = box.top - box.bottom - title_text_units;
  plcol0(black);
  fitted_text_height(title, title_text_units, box.right - box.left);
  plptex(0, y, 1, 0, 0, plplot_text(title).c_str());
  plcol0(header_grey);
  text_height(small_text_units);
  for (const std::string& line : computed_lines) {
    y -= small_text_units + 8;
    if (&line == &computed_lines.front()) y -= 4;
    plptex(0, y, 1, 0, 0, plplot_text(line).c_str());
  }
}

// Vertical grid lines at the x ticks, from `y.low` to `y.high`.
void TablePlot::State::draw_x_grid(const Frame& f, PlotWindow y) const {
  plcol0(grid_grey);
  line_width(0.5);
  if (is_time_axis) {
    for (const Tick& t : f.x_ticks) pljoin(t.x, y.low, t.x, y.high);
  } else {
    plbox("g", f.x_step, 0, "", 0, 0);
  }
}

// The backpressure levels of one curve as rectangles from `y_low` to
// `y_high` in colours `colour_base` + level - 1: each point's span reaches
// halfway to its neighbours (as far beyond an end point as to its one
// neighbour; PLplot clips the rest), and equal neighbours join.
void TablePlot::State::draw_bands(const Frame& f, std::size_t block, std::size_t c, double y_low, double y_high,
                                  int colour_base) const {
  std::size_t first = block_starts[block], end = block_end(block);
  auto edge_before = [&](std::size_t point) {
    if (point > first) return (x[point - 1] + x[point]) / 2;
    if (end - first < 2) return f.x_window.low;
    return x[first] - (x[first + 1] - x[first]) / 2;
  };
  auto edge_after = [&](std::size_t point) {
    if (point + 1 < end) return (x[point] + x[point + 1]) / 2;
    if (end - first < 2) return f.x_window.high;
    return x[point] + (x[point] - x[point - 1]) / 2;
  };
  std::size_t run_start = first;
  for (std::size_t point = first + 1; point <= end; ++point) {
    int level = bp_level_of(flag(run_start, c));
    if (point < end && bp_level_of(flag(point, c)) == level) continue;
    if (level > 0) {
      PLFLT left = edge_before(run_start), right = edge_after(point - 1);
      PLFLT xs[4] = {left, right, right, left};
      PLFLT ys[4] = {y_low, y_low, y_high, y_high};
      plcol0(colour_base + level - 1);
      plfill(4, xs, ys);
    }
    run_start = point;
  }
}

void TablePlot::State::select_lane_colour(std::size_t block, std::size_t c) const {
  PlotColour rgb = lane_colour(block, block_count(), c == 1);
  plscol0(lane_slot, rgb.red, rgb.green, rgb.blue);
  plcol0(lane_slot);
}

// One curve: its sound rows joined by lines, each other row a mark that
// breaks the line, in row order.
void TablePlot::State::draw_curve(const Frame& f, std::size_t panel, std::size_t block, std::size_t c) const {
  select_lane_colour(block, c);
  // A line over more points than the panel is wide is drawn finer.
  double panel_width = f.layout.panels[panel].right - f.layout.panels[panel].left;
  double curve_width = static_cast<double>(block_end(block) - block_starts[block]) > panel_width ? 0.8 : 1.6;
  std::vector<PLFLT> run_x, run_y;
  auto flush = [&] {
    if (run_x.size() >= 2) {
      line_width(curve_width);
      plline(static_cast<PLINT>(run_x.size()), run_x.data(), run_y.data());
    } else if (run_x.size() == 1) {
      plstring(1, run_x.data(), run_y.data(), std::string(lone_point_mark).c_str());
    }
    run_x.clear();
    run_y.clear();
  };
  text_height(mark_text_units);
  for (std::size_t point = block_starts[block]; point < block_end(block); ++point) {
    std::string_view mark = mark_of(flag(point, c));
    bool is_drawable_here = is_drawable(point, c, panel);
    if (mark.empty() && is_drawable_here) {
      run_x.push_back(x[point]);
      run_y.push_back(value(point, c, panel));
      continue;
    }
    flush();
    if (mark.empty()) mark = failed_mark;  // a figure that is no number
    PLFLT px = x[point];
    PLFLT py = is_drawable_here ? value(point, c, panel) : failed_mark_y(f.y_windows[panel]);
    plstring(1, &px, &py, std::string(mark).c_str());
  }
  flush();
}

void TablePlot::State::draw_panel(const Frame& f, std::size_t panel) const {
  const PlotWindow& y = f.y_windows[panel];
  set_viewport(f, f.layout.panels[panel]);
  plwind(f.x_window.low, f.x_window.high, y.low, y.high);
  if (block_count() == 1) draw_bands(f, 0, 0, y.low, y.high, bp_shade_1);
  TickSteps steps{f.x_step, nice_step(y.high - y.low, 5)};
  double title_units = widest_tick_units(y.low, y.high, steps.y) + body_text_units * 2;
  draw_x_grid(f, y);
  plbox("", 0, 0, "g", steps.y, 0);
  plcol0(black);
  line_width(1);
  plslabelfunc(tick_label, &steps);
  text_height(body_text_units);
  plbox(is_time_axis ? "bc" : "bcst", f.x_step, 0, "bcnstvo", steps.y, 0);
  plslabelfunc(nullptr, nullptr);
  plmtex("l", title_units / body_text_units, 0.5, 0.5, plplot_text(figure_title(result_figures[figures[panel]])).c_str());
  for (std::size_t block = 0; block < block_count(); ++block)
    for (std::size_t c = 0; c < cases; ++c) draw_curve(f, panel, block, c);
}

// A curve's name in the legend; the short one of the strip leaves out
// what the change is.
std::string TablePlot::State::lane_name(std::size_t block, std::size_t c, bool is_short) const {
  std::string name;
  if (!outer_name.empty()) name = outer_name + " " + shortest_single(outer_values[block]);
  if (cases == 2) name += std::string(name.empty() ? "" : ", ") + (c == 0 ? "given" : is_short ? "changed" : changed_name);
  return name.empty() ? "settled within fit" : name;
}

void TablePlot::State::draw_strip(const Frame& f) const {
  double lanes = static_cast<double>(lane_count());
  set_viewport(f, f.layout.strip);
  plwind(f.x_window.low, f.x_window.high, 0, lanes);
  for (std::size_t block = 0; block < block_count(); ++block)
    for (std::size_t c = 0; c < cases; ++c) {
      double top = lanes - static_cast<double>(block * cases + c);
      draw_bands(f, block, c, top - 1, top, bp_level_1);
    }
  draw_x_grid(f, {0, lanes});
  plcol0(black);
  line_width(1);
  text_height(body_text_units);
  TickSteps steps{f.x_step, 1};
  if (is_time_axis) {
    plbox("bc", 0, 0, "bc", 0, 0);
    double span = f.x_window.high - f.x_window.low;
    for (const Tick& t : f.x_ticks) {
      plmtex("b", 1.3, (t.x - f.x_window.low) / span, 0.5, t.text.c_str());
    }
  } else {
    plslabelfunc(tick_label, &steps);
    plbox("bcinto", f.x_step, 0, "bc", 0, 0);
    plslabelfunc(nullptr, nullptr);
  }
  plmtex("b", 3.4, 0.5, 0.5, plplot_text(x_title).c_str());
  bool has_alarm = std::any_of(flags.begin(), flags.end(), [](std::uint8_t fl) { return bp_level_of(fl) > 0; });
  if (!has_alarm) {
    plcol0(header_grey);
    text_height(small_text_units);
    plptex((f.x_window.low + f.x_window.high) / 2, lanes / 2, 1, 0, 0.5, "no backpressure alarm");
    plcol0(black);
  }
  // Lane names at the left: all when they fit, else the first and the last.
  std::size_t count = lane_count();
  bool has_room = f.layout.strip.top - f.layout.strip.bottom >= static_cast<double>(count) * strip_lane_height;
  for (std::size_t lane = 0; lane < count; ++lane) {
    if (!has_room && lane != 0 && lane + 1 != count) continue;
    std::string name = count == 1 ? "BP level" : lane_name(lane / cases, lane % cases, true);
    double at = (lanes - static_cast<double>(lane) - 0.5) / lanes;
    fitted_text_height(name, small_text_units, plot_left - 8);
    plmtex("lv", 0.6, at, 1.0, plplot_text(name).c_str());
  }
}

void TablePlot::State::draw_legend(const Frame& f) const {
  const PlotBox& box = f.layout.legend;
  set_viewport(f, box);
  double width = box.right - box.left, height = box.top - box.bottom;
  plwind(0, width, 0, height);
  constexpr double row = 19, sample = 26, text_at = 34;
  double y = height - 10;
  text_height(body_text_units);
  auto entry_text = [&](std::string_view text) {
    plcol0(black);
    fitted_text_height(text, body_text_units, width - text_at);
    plptex(text_at, y, 1, 0, 0, plplot_text(text).c_str());
    y -= row;
  };
  // Curves: every one, or those of evenly chosen outer values of a large
  // grid. A grid's changed case is only named, the header says the change.
  std::size_t blocks = block_count();
  std::size_t shown = std::min(blocks, most_legend_curves / cases);
  for (std::size_t k = 0; k < shown; ++k) {
    std::size_t block = shown == 1 ? 0 : k * (blocks - 1) / (shown - 1);
    for (std::size_t c = 0; c < cases; ++c) {
      select_lane_colour(block, c);
      line_width(2);
      pljoin(0, y, sample, y);
      entry_text(lane_name(block, c, blocks > 1));
    }
  }
  if (shown < blocks) entry_text("(" + std::to_string(lane_count()) + " curves in all)");
  y -= row / 2;
  // Marks and levels that the chart holds.
  struct MarkEntry {
    std::string_view glyph, name;
    bool is_present;
  };
  MarkEntry marks[] = {{beyond_fit_mark, beyond_fit_status, false},
                       {not_converged_mark, not_converged_status, false},
                       {failed_mark, unable_to_compute_text, false}};
  bool has_level[4] = {};
  for (std::size_t i = 0; i < flags.size(); ++i) {
    std::string_view mark = mark_of(flags[i]);
    for (MarkEntry& m : marks) m.is_present = m.is_present || m.glyph == mark;
    has_level[bp_level_of(flags[i])] = true;
  }
  text_height(mark_text_units);
  for (const MarkEntry& m : marks) {
    if (!m.is_present) continue;
    PLFLT mx = sample / 2, my = y;
    plcol0(black);
    text_height(mark_text_units);
    plstring(1, &mx, &my, std::string(m.glyph).c_str());
    entry_text(m.name);
  }
  for (int level = 1; level <= 3; ++level) {
    if (!has_level[level]) continue;
    PLFLT xs[4] = {2, sample - 2, sample - 2, 2};
    PLFLT ys[4] = {y - 5, y - 5, y + 6, y + 6};
    plcol0(bp_level_1 + level - 1);
    plfill(4, xs, ys);
    entry_text(bp_level_names[level]);
  }
}

void TablePlot::State::draw(std::FILE* file) const {
  Frame f = frame();
  plsexit(on_plplot_fatal);
  plsdev(std::string(plot_device(format)).c_str());
  plsfile(file);
  // A PNG has pixels for page units, half as many again, so that its text
  // stays readable when a page shows it smaller; an SVG scales by itself.
  double scale = format == PlotFormat::png ? png_scale : 1;
  device_scale = scale;
  plspage(page_dpi * scale, page_dpi * scale, static_cast<PLINT>(f.layout.page_width * scale),
          static_cast<PLINT>(f.layout.page_height * scale), 0, 0);
  plscmap0n(colour_count);
  for (const PaletteEntry& e : palette) plscol0a(e.index, e.rgb.red, e.rgb.green, e.rgb.blue, e.alpha);
  plinit();
  pladv(0);
  draw_header(f);
  for (std::size_t panel = 0; panel < figures.size(); ++panel) draw_panel(f, panel);
  draw_strip(f);
  draw_legend(f);
  plend();
}

}  // namespace corvale
