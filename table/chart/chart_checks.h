// The checks made on a chart before its table is printed, so that a chart
// that cannot be made costs no collecting and leaves every file as it was:
// that PLplot offers the format's device, that the chart's file may be
// replaced by a chart, and that the chart would not replace the series it
// is drawn from.
//
// Files are compared by device and inode, so that any name of a file (a
// hard link, a symbolic link, another spelling of the path) is the file.
// The checks create, open for writing and change nothing: whether the
// chart's folder is writable is proven by creating the new file beside it
// (table/chart/chart_file.h), which is not done here.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "table/chart/chart_format.h"

namespace corvale {

// The chart cannot be made; the message names the file or what is missing.
class PlotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "cannot write the chart to 'PATH': WHY".
std::string cannot_write_text(const std::string& path, std::string_view why);

// Throws PlotError unless PLplot offers the device for `format`; asked in
// a drawing process, as PLplot may end the process that asks. `path` is
// the chart's file, for the message when PLplot cannot even be asked.
void check_device(PlotFormat format, const std::string& path);

// Why a symbolic link that leads to no file is no chart's file.
constexpr std::string_view dangling_link_text = "a symbolic link to no file";

// Throws PlotError when an existing file at `path` may not be replaced by
// a chart: a folder, a device or pipe, a file this process may not write,
// the standard output, which holds the table, or a symbolic link that
// leads to no file (dangling_link_text) or into a loop (strerror(ELOOP)).
// A path that names no file yet passes.
void refuse_unfit_target(const std::string& path);

// Refuses a chart that would replace the series it is drawn from: throws
// TableUsageError ("--plot PATH: that is the series file itself") when
// `plot_path` names the same file as `series_path` by any name (a hard
// link, a symbolic link, another spelling of the path), or, for a series
// on standard input ("-"), the file standard input is. A chart path that
// names no file yet, or a series that is none (empty), is never refused.
void refuse_plot_onto_input(const std::string& plot_path, const std::string& series_path);

}  // namespace corvale
