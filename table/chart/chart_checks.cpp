/*
 * Refuses a chart's target or output device with an exception that says why; returning normally
 * means no objection was found. The device is probed through run_apart and judged by its exit
 * code, while the two path checks only query the file system and leave the files as they are.
 */
#include "table/chart/chart_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "table/chart/chart_process.h"
#include "table/chart/chart_renderer.h"
#include "table/study/table_request.h"
#include "table/common/standard_stream.h"

namespace corvale {
namespace {

// Exit statuses of the drawing process beyond 0 and 1.
constexpr int child_device_missing = 3;

}  // namespace

std::string cannot_write_text(const std::string& path, std::string_view why) {
  return "cannot write the chart to '" + path + "': " + std::string(why);
}

// The probe's own exit code 3 means the format has no device; any other failure is reported with
// the outcome's text.
void check_device(PlotFormat format, const std::string& path) {
  ChildOutcome device = run_apart([format] { return has_plot_device(format) ? 0 : child_device_missing; });
  if (device.is_ok) return;
  if (device.exit_code == child_device_missing) throw PlotError(missing_device_text(format));
  throw PlotError("cannot draw the chart to '" + path + "': " + failure_text(device));
}

void refuse_unfit_target(const std::string& path) {
  struct stat info, table_info;
  if (::stat(path.c_str(), &info) != 0) {
    // A link that leads to no file would be replaced itself, not followed.
    const int error = errno;
    // errno was saved above because lstat may overwrite it. A path with nothing at it passes,
    // since the chart can be created there.
    struct stat link_info;
    if (::lstat(path.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode))
      throw PlotError(cannot_write_text(path, error == ENOENT ? dangling_link_text : std::strerror(error)));
    return;
  }
  if (S_ISDIR(info.st_mode)) throw PlotError(cannot_write_text(path, std::strerror(EISDIR)));
  // Device and inode together identify a file whatever path names it. This comes before the
  // regular-file test so that a terminal or pipe on standard output gets the more exact message.
  if (::fstat(STDOUT_FILENO, &table_info) == 0 && info.st_dev == table_info.st_dev && info.st_ino == table_info.st_ino)
    throw PlotError(cannot_write_text(path, "it is the standard output, which holds the table"));
  if (!S_ISREG(info.st_mode)) throw PlotError(cannot_write_text(path, "not a regular file"));
  if (::access(path.c_str(), W_OK) != 0) throw PlotError(cannot_write_text(path, std::strerror(errno)));
}

void refuse_plot_onto_input(const std::string& plot_path, const std::string& series_path) {
  if (series_path.empty()) return;
  struct stat plot_info, series_info;
  if (::stat(plot_path.c_str(), &plot_info) != 0) return;
  // A series read from standard input has no path to compare, but its descriptor still reveals a
  // redirected file. A plot path that doesn't exist yet can't be the series.
  bool is_stdin = series_path == standard_stream_path;
  int got = is_stdin ? ::fstat(STDIN_FILENO, &series_info) : ::stat(series_path.c_str(), &series_info);
  if (got != 0) return;
  if (plot_info.st_dev == series_info.st_dev && plot_info.st_ino == series_info.st_ino)
    throw TableUsageError("--plot " + plot_path + ": that is the series file itself");
}

}  // namespace corvale
