#include "table/table_plot.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "table/chart_captions.h"
#include "table/chart_colours.h"
#include "table/chart_file.h"
#include "table/chart_format.h"
#include "table/chart_layout.h"
#include "table/chart_marks.h"
#include "table/chart_points.h"
#include "table/chart_process.h"
#include "table/chart_renderer.h"
#include "table/chart_stream.h"
#include "table/sweep_points.h"
#include "table/table_output.h"

namespace corvale {
namespace {


// Exit statuses of the drawing process beyond 0 and 1.
constexpr int child_device_missing = 3;

std::string cannot_write_text(const std::string& path, std::string_view why) {
  return "cannot write the chart to '" + path + "': " + std::string(why);
}

// Throws PlotError unless PLplot offers the device for `format`; asked in
// a drawing process, as PLplot may end the process that asks.
void check_device(PlotFormat format, const std::string& path) {
  ChildOutcome device = run_apart([format] {
    return has_plot_device(format) ? 0 : child_device_missing;
  });
  if (device.is_ok) return;
  if (device.exit_code == child_device_missing) throw PlotError(missing_device_text(format));
  throw PlotError("cannot draw the chart to '" + path + "': " + last_words(device.message));
}

// Throws PlotError when an existing file at `path` may not be replaced by
// a chart: a folder, a device or pipe, a file this process may not write,
// or the standard output, which holds the table.
void refuse_unfit_target(const std::string& path) {
  struct stat info, table_info;
  if (::stat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) throw PlotError(cannot_write_text(path, std::strerror(EISDIR)));
  if (::fstat(STDOUT_FILENO, &table_info) == 0 && info.st_dev == table_info.st_dev && info.st_ino == table_info.st_ino)
    throw PlotError(cannot_write_text(path, "it is the standard output, which holds the table"));
  if (!S_ISREG(info.st_mode)) throw PlotError(cannot_write_text(path, "not a regular file"));
  if (::access(path.c_str(), W_OK) != 0) throw PlotError(cannot_write_text(path, std::strerror(errno)));
}

}  // namespace

// ---------------------------------------------------------------------------

void refuse_plot_onto_input(const std::string& plot_path, const std::string& series_path) {
  if (series_path.empty()) return;
  struct stat plot_info, series_info;
  if (::stat(plot_path.c_str(), &plot_info) != 0) return;
  bool is_stdin = series_path == "-";
  int got = is_stdin ? ::fstat(STDIN_FILENO, &series_info) : ::stat(series_path.c_str(), &series_info);
  if (got != 0) return;
  if (plot_info.st_dev == series_info.st_dev && plot_info.st_ino == series_info.st_ino)
    throw TableUsageError("--plot " + plot_path + ": that is the series file itself");
}

class TablePlot::State {
 public:
  State(const TableRequest& request, const PlantState& start, const Series* series)
      : points(request, series), captions(request, start, series) {}

  std::string path;                  // the chart's file, as given
  PlotFormat format = PlotFormat::svg;
  std::optional<ChartFile> file;     // the new file beside it, until it is committed or removed

  ChartPoints points;

  ChartCaptions captions;

  // Numbers a series' rows when its labels are no times, and completes the
  // titles: both wait for the last row.
  void finish();
  // Draws the chart into the new file in a drawing process. Throws
  // PlotError with what PLplot said.
  void draw_apart() const;

};

TablePlot::TablePlot(const TableRequest& request, const PlantState& start, const Series* series)
    : state_(std::make_unique<State>(request, start, series)) {
  State& s = *state_;
  s.path = request.plot_path;
  s.format = plot_format(s.path);
  // The checks come before the table, so that a chart that cannot be made
  // costs no collecting.
  check_device(s.format, s.path);
  refuse_unfit_target(s.path);
  try {
    s.file.emplace(s.path);
  } catch (const std::system_error& e) {
    throw PlotError(cannot_write_text(s.path, e.code().message()));
  }
}

TablePlot::~TablePlot() = default;

void TablePlot::add(const TableRow& row, const TableRow* changed, std::string_view label) {
  state_->points.add(row, changed, label);
}

void TablePlot::draw() {
  State& s = *state_;
  if (!s.file) throw PlotError("the chart '" + s.path + "' is drawn once only");
  // Afterwards the new file is gone either way: renamed onto the chart's
  // file, or removed.
  try {
    if (s.points.point_count() == 0) throw PlotError("no rows to draw in '" + s.path + "'");
    s.finish();
    s.draw_apart();
    s.file->commit();
  } catch (const std::system_error& e) {
    s.file.reset();
    throw PlotError(cannot_write_text(s.path, e.code().message()));
  } catch (...) {
    s.file.reset();
    throw;
  }
  s.file.reset();
}

void TablePlot::State::finish() {
  points.finish();
  captions.finish(points);
}

void TablePlot::State::draw_apart() const {
  ChildOutcome outcome = run_apart([this, fd = file->fd()] {
    write_through_stream(fd, [this](std::FILE* out) { render_chart(out, format, points, captions); });
    return 0;
  });
  if (outcome.is_ok) return;
  std::string why = last_words(outcome.message);
  if (why.empty()) why = outcome.exit_code < 0 ? "PLplot ended abnormally" : "PLplot failed";
  throw PlotError(cannot_write_text(path, why));
}

}  // namespace corvale
