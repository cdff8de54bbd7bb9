#include "table/chart/table_plot.h"

#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

#include "table/chart/chart_captions.h"
#include "table/chart/chart_display.h"
#include "table/chart/chart_file.h"
#include "table/chart/chart_points.h"
#include "table/chart/chart_process.h"
#include "table/chart/chart_renderer.h"
#include "table/chart/chart_stream.h"

namespace corvale {

class TablePlot::State {
 public:
  State(const TableRequest& request, const TableLayout& layout, const PlantState& start, const Series* series)
      : path(request.plot_path),
        format(plot_format(path)),
        points(request, layout, series),
        captions(request, layout, start, series) {}

  std::string path;               // the chart's file, as given
  PlotFormat format;
  std::optional<ChartFile> file;  // the new file beside it, until it is committed or removed
  ChartPoints points;
  ChartCaptions captions;

  // Numbers a series' rows when its labels are no times, and completes the
  // titles: both wait for the last row.
  void finish();
  // Draws the chart into the new file in a drawing process. Throws
  // PlotError with what PLplot said.
  void draw_apart() const;
};

TablePlot::TablePlot(const TableRequest& request, const TableLayout& layout, const PlantState& start,
                     const Series* series)
    : state_(std::make_unique<State>(request, layout, start, series)) {
  State& s = *state_;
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

void TablePlot::add(const SolvedPoint& row, const SolvedPoint* changed, std::string_view label) {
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
  const ChartDisplay display = chart_display(points, captions);
  ChildOutcome outcome = run_apart([this, &display, fd = file->fd()] {
    write_through_stream(fd, [this, &display](std::FILE* out) { render_chart(out, format, display); });
    return 0;
  });
  if (outcome.is_ok) return;
  throw PlotError(cannot_write_text(path, failure_text(outcome)));
}

}  // namespace corvale
