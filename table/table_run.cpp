#include "table/table_run.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "table/series_reader.h"
#include "table/study_totals.h"
#include "table/sweep_points.h"
#include "table/table_output.h"
#include "table/table_plot.h"
#include "table/table_point.h"
#include "table/table_request.h"

namespace corvale {
namespace {

// Output is gathered into blocks of about this size before it is written.
constexpr std::size_t write_block_bytes = 1 << 16;

// The changed case's inputs at a point whose own inputs are `point`. Every
// point's are worked out before anything is printed, so that a change that
// takes an input where no key can is an error, not half a table.
std::vector<InputSetting> changed_at(const PlantState& start, std::span<const InputSetting> point,
                                     std::span<const InputChange> changes, std::string_view where) {
  PlantState s = start;
  apply_inputs(s, point);
  return changed_inputs(s, changes, where);
}

void flush_block(std::ostream& out, std::string& block) {
  if (block.size() < write_block_bytes) return;
  out << block;
  block.clear();
}

// The settings of sweep point `point`, outer first.
void set_sweep_point(std::vector<InputSetting>& swept, const std::vector<std::vector<float>>& axes, std::size_t point) {
  std::size_t inner_count = axes.back().size();
  if (axes.size() == 2) swept[0].value = axes[0][point / inner_count];
  swept.back().value = axes.back()[point % inner_count];
}

std::size_t point_count(const std::vector<std::vector<float>>& axes) {
  std::size_t total = 1;
  for (const std::vector<float>& axis : axes) total *= axis.size();
  return total;
}

std::vector<InputSetting> sweep_settings(const TableRequest& request) {
  std::vector<InputSetting> swept(request.sweeps.size());
  for (std::size_t i = 0; i < swept.size(); ++i) swept[i].input = request.sweeps[i].input;
  return swept;
}

std::string point_name(std::span<const InputSetting> point) {
  std::string name = "the point";
  for (const InputSetting& s : point) {
    char value[32];
    std::snprintf(value, sizeof value, "%.9g", static_cast<double>(s.value));
    name += ' ';
    name += s.input->name;
    name += '=';
    name += value;
  }
  return name;
}

void check_sweep_changes(const TableRequest& request, const std::vector<std::vector<float>>& axes,
                         const PlantState& start) {
  if (!request.has_changes()) return;
  std::vector<InputSetting> swept = sweep_settings(request);
  std::size_t total = point_count(axes);
  for (std::size_t point = 0; point < total; ++point) {
    if (!axes.empty()) set_sweep_point(swept, axes, point);
    (void)changed_at(start, swept, request.changes, point_name(swept));
  }
}

// Every point of the table in order, the inner sweep varying fastest, each
// row written as soon as it is solved (and added to the chart, if any).
void write_rows(const TableRequest& request, const std::vector<std::vector<float>>& axes, const PlantState& start,
                const TableLayout& layout, std::ostream& out, std::string& block, TablePlot* plot) {
  std::size_t inner_count = axes.empty() ? 1 : axes.back().size();
  std::size_t total = point_count(axes);
  std::vector<InputSetting> swept = sweep_settings(request);
  const int inner_axis = static_cast<int>(axes.size()) - 1;

  TableRow previous;
  for (std::size_t point = 0; point < total; ++point) {
    std::size_t inner_index = point % inner_count;
    if (!axes.empty()) set_sweep_point(swept, axes, point);
    TableRow row = solve_point(start, swept);
    if (inner_index > 0) row.marginal_per_unit = marginal_gain(previous, row, inner_axis);
    if (inner_index == 0 && point > 0 && !layout.is_csv) block += '\n';  // between the blocks of a grid
    if (request.has_changes()) {
      TableRow changed = solve_changed_point(start, swept, changed_at(start, swept, request.changes, {}));
      block += table_line(layout, TableLine{row, &changed});
      if (plot) plot->add(row, &changed);
    } else {
      block += table_line(layout, row);
      if (plot) plot->add(row, nullptr);
    }
    flush_block(out, block);
    previous = row;
  }
}

// The settings a series row gives.
void series_settings(const Series& series, std::size_t row, std::vector<InputSetting>& settings) {
  SeriesRow r = series_row(series, row);
  for (std::size_t i = 0; i < series.inputs.size(); ++i) settings[i] = {series.inputs[i], r.values[i]};
}

std::vector<InputSetting> series_setting_list(const Series& series) {
  return std::vector<InputSetting>(series.inputs.size(), InputSetting{nullptr, 0});
}

std::string series_row_name(const TableRequest& request, std::size_t row) {
  std::string file = request.series_path == "-" ? std::string(series_stdin_name) : request.series_path;
  return file + ": row " + std::to_string(row + 1);
}

// An input set on the command line must be one the series leaves alone.
void check_series_inputs(const TableRequest& request, const Series& series) {
  for (const InputSetting& setting : request.point_inputs)
    if (std::find(series.inputs.begin(), series.inputs.end(), setting.input) != series.inputs.end())
      throw TableUsageError(std::string(setting.input->name) + "=" + shortest_decimal(setting.value) +
                            ": the series gives " + std::string(setting.input->name) + " on every row already");
}

void check_series_changes(const TableRequest& request, const Series& series, const PlantState& start) {
  if (!request.has_changes()) return;
  std::vector<InputSetting> settings = series_setting_list(series);
  for (std::size_t row = 0; row < series.row_count; ++row) {
    series_settings(series, row, settings);
    (void)changed_at(start, settings, request.changes, series_row_name(request, row));
  }
}

// Every row of the series, solved and written in order, then the totals.
void write_series(const TableRequest& request, const Series& series, const PlantState& start,
                  const TableLayout& layout, std::ostream& out, std::string& block, TablePlot* plot) {
  std::vector<InputSetting> settings = series_setting_list(series);
  StudyTotals given, changed_totals;
  for (std::size_t row = 0; row < series.row_count; ++row) {
    series_settings(series, row, settings);
    SeriesRow r = series_row(series, row);
    TableRow solved = solve_point(start, settings);
    add_row(given, solved, r.hours);
    TableRow changed;
    if (request.has_changes()) {
      changed = solve_changed_point(start, settings, changed_at(start, settings, request.changes, {}));
      add_row(changed_totals, changed, r.hours);
    }
    if (plot) plot->add(solved, request.has_changes() ? &changed : nullptr, r.label);
    if (request.wants_totals_only) continue;
    block += table_line(layout, TableLine{solved, request.has_changes() ? &changed : nullptr, r.label, r.values, r.hours});
    flush_block(out, block);
  }
  const StudyTotals* changed_case = request.has_changes() ? &changed_totals : nullptr;
  if (request.is_csv) {
    if (request.wants_totals_only) block += totals_csv(given, changed_case);
  } else {
    if (!request.wants_totals_only) block += '\n';
    block += totals_text(given, changed_case);
  }
}

}  // namespace

int run_table(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  TableRequest request;
  std::vector<std::vector<float>> axes;
  PlantState start;
  std::optional<Series> series;
  try {
    request = parse_table_args(args);
    if (request.wants_help) {
      out << table_usage_text();
      out.flush();
      return out ? table_status_ok : table_status_write_error;
    }
    if (request.has_series()) {
      series = read_series_file(request.series_path);
      check_series_inputs(request, *series);
    } else {
      axes = table_axes(request.sweeps);
    }
    start = table_start_state(request);
    if (series)
      check_series_changes(request, *series, start);
    else
      check_sweep_changes(request, axes, start);
    if (request.has_plot() && series && series->row_count > static_cast<std::size_t>(max_table_points))
      throw TableUsageError("--plot " + request.plot_path + ": a chart holds at most " +
                            with_thousands_grouped(std::to_string(max_table_points)) + " rows");
  } catch (const TableUsageError& e) {
    err << "corvale-table: " << e.what() << '\n';
    return table_status_bad_arguments;
  }
  const Series* rows = series ? &*series : nullptr;
  // A chart that cannot be made is found before the table and told after
  // it: the table is printed either way.
  std::optional<TablePlot> plot;
  std::string plot_error;
  if (request.has_plot()) {
    try {
      plot.emplace(request, start, rows);
    } catch (const PlotError& e) {
      plot_error = e.what();
    }
  }
  TablePlot* chart = plot ? &*plot : nullptr;
  TableLayout layout = table_layout(request, rows);
  std::string block = table_preamble(request, start, rows);
  bool has_row_lines = !(series && request.wants_totals_only);
  if (has_row_lines) block += table_heading(layout);
  if (series)
    write_series(request, *series, start, layout, out, block, chart);
  else
    write_rows(request, axes, start, layout, out, block, chart);
  out << block;
  out.flush();
  if (chart) {
    try {
      chart->draw();
    } catch (const PlotError& e) {
      plot_error = e.what();
    }
  }
  if (!out) err << "corvale-table: the table could not be written\n";
  if (!plot_error.empty()) err << "corvale-table: " << plot_error << '\n';
  return !out || !plot_error.empty() ? table_status_write_error : table_status_ok;
}

}  // namespace corvale
