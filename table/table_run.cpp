#include "table/table_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
#include "table/text_table.h"

namespace corvale {
namespace {

// Output is gathered into blocks of about this size before it is written.
constexpr std::size_t write_block_bytes = 1 << 16;

// Standard output, written a block at a time; a write that fails stops
// the run at once (TableIoError), however many rows are still to come.
class TableOutput {
 public:
  explicit TableOutput(std::ostream& out) : out_(out) {}
  void write(std::string_view text) {
    block_ += text;
    if (block_.size() >= write_block_bytes) flush();
  }
  void flush() {
    errno = 0;
    out_ << block_;
    out_.flush();
    block_.clear();
    if (!out_) throw TableIoError(write_failure());
  }

  static std::string write_failure() {
    return std::string("standard output: the table could not be written") + (errno ? ": " : "") +
           (errno ? std::strerror(errno) : "");
  }

 private:
  std::ostream& out_;
  std::string block_;
};

// The changed case's inputs at a point whose own inputs are `point`. Every
// point's are worked out before anything is printed, so that a change that
// takes an input where no key can is an error, not half a table.
std::vector<InputSetting> changed_at(const PlantState& start, std::span<const InputSetting> point,
                                     std::span<const InputChange> changes, std::string_view where) {
  PlantState s = start;
  apply_inputs(s, point);
  return changed_inputs(s, changes, where);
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
    name += ' ';
    name += s.input->name;
    name += '=';
    name += shortest_single(s.value);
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

// The settings a series row gives.
void series_settings(const Series& series, const SeriesRow& row, std::vector<InputSetting>& settings) {
  settings.resize(series.inputs.size());
  for (std::size_t i = 0; i < series.inputs.size(); ++i) settings[i] = {series.inputs[i], row.values[i]};
}

// An input set on the command line must be one the series leaves alone.
void check_series_inputs(const TableRequest& request, const Series& series) {
  for (const InputSetting& setting : request.point_inputs)
    if (std::find(series.inputs.begin(), series.inputs.end(), setting.input) != series.inputs.end())
      throw TableUsageError(std::string(setting.input->name) + "=" + shortest_single(setting.value) +
                            ": the series gives " + std::string(setting.input->name) + " on every row already");
}

// A series row's place for a message about one of its inputs: the field
// of that input, or the row's first column for an input it does not give.
std::string series_row_place(const TableRequest& request, const Series& series, const SeriesRow& row,
                             const OperatorInput* input) {
  long column = 1;
  for (std::size_t i = 0; i < series.inputs.size(); ++i)
    if (series.inputs[i] == input) column = row.value_columns[i];
  return series_file_name(request.series_path) + ":" + std::to_string(row.line) + ":" + std::to_string(column);
}

// The first pass over a series: the inputs it gives and every row's
// changed case checked before anything is printed.
class SeriesCheck final : public SeriesSink {
 public:
  SeriesCheck(const TableRequest& request, const PlantState& start) : request_(request), start_(start) {}
  void take_header(const Series& header) override { check_series_inputs(request_, header); }
  void take_row(const Series& series, const SeriesRow& row) override {
    if (!request_.has_changes()) return;
    series_settings(series, row, settings_);
    for (const InputChange& change : request_.changes) {
      std::vector<InputChange> one{change};
      (void)changed_at(start_, settings_, one, series_row_place(request_, series, row, change.input));
    }
  }

 private:
  const TableRequest& request_;
  const PlantState& start_;
  std::vector<InputSetting> settings_;
};

// Where the solved lines go: the text table or the CSV rows, the chart and
// the totals.
struct LineSinks {
  const TableLayout& layout;
  TableOutput& output;
  std::optional<TextTable> text;    // text rows, written when the table ends
  TablePlot* plot = nullptr;        // the chart, if any
  bool has_totals = false;          // a series: rows add to the totals
  bool has_row_lines = true;        // rows are printed (not --totals alone)
  StudyTotals given;
  ChangedTotals changed;

  void take(const TableLine& line, bool starts_block) {
    if (has_totals) {
      if (line.changed)
        add_rows(given, changed, line.row, *line.changed, line.hours);
      else
        add_row(given, line.row, line.hours);
    }
    if (plot) plot->add(line.row, line.changed, line.label);
    if (!has_row_lines) return;
    if (text) {
      if (starts_block) text->start_block();
      text->add(line);
    } else {
      output.write(csv_line(layout, line));
    }
  }
};

// Every point of the table in order, the inner sweep varying fastest.
void solve_sweep(const TableRequest& request, const std::vector<std::vector<float>>& axes, const PlantState& start,
                 LineSinks& sinks) {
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
    const bool starts_block = inner_index == 0 && point > 0;
    if (request.has_changes()) {
      std::vector<InputSetting> changed_settings = changed_at(start, swept, request.changes, {});
      TableRow changed = solve_changed_point(start, swept, changed_settings);
      sinks.take(TableLine{row, &changed, {}, {}, 1, changed_settings}, starts_block);
    } else {
      sinks.take(TableLine{row}, starts_block);
    }
    previous = row;
  }
}

// The second pass over a series: each row solved, in order.
class SeriesSolve final : public SeriesSink {
 public:
  SeriesSolve(const TableRequest& request, const PlantState& start, LineSinks& sinks)
      : request_(request), start_(start), sinks_(sinks) {}
  void take_row(const Series& series, const SeriesRow& r) override {
    series_settings(series, r, settings_);
    TableRow solved = solve_point(start_, settings_);
    if (!request_.has_changes()) {
      sinks_.take(TableLine{solved, nullptr, r.label, r.values, r.hours}, false);
      return;
    }
    std::vector<InputSetting> changed_settings = changed_at(start_, settings_, request_.changes, {});
    TableRow changed = solve_changed_point(start_, settings_, changed_settings);
    sinks_.take(TableLine{solved, &changed, r.label, r.values, r.hours, changed_settings}, false);
  }

 private:
  const TableRequest& request_;
  const PlantState& start_;
  LineSinks& sinks_;
  std::vector<InputSetting> settings_;
};

SeriesOptions series_options(const TableRequest& request) { return {request.label_column, request.delimiter}; }

// Writes the table: preamble, rows, totals. Throws TableIoError.
void write_table(const TableRequest& request, const PlantState& start, const std::vector<std::vector<float>>& axes,
                 SeriesInput* input, const Series* series, TablePlot* plot, std::ostream& out) {
  TableOutput output(out);
  TableLayout layout = table_layout(request, series);
  LineSinks sinks{layout, output, std::nullopt, nullptr, false, true, {}, {}};
  sinks.plot = plot;
  sinks.has_totals = series != nullptr;
  sinks.has_row_lines = !(series && request.wants_totals_only);
  // The preamble goes out at once: a standard output that cannot be
  // written stops the run before any point is solved.
  output.write(table_preamble(request, start, series));
  output.flush();
  if (!request.is_csv && sinks.has_row_lines) sinks.text.emplace(layout);
  if (request.is_csv && sinks.has_row_lines) output.write(csv_heading(layout));
  if (input) {
    SeriesSolve solve(request, start, sinks);
    input->replay(solve);
  } else {
    solve_sweep(request, axes, start, sinks);
  }
  if (sinks.text) sinks.text->write([&](std::string_view line) { output.write(line); });
  if (series) {
    const ChangedTotals* changed_case = request.has_changes() ? &sinks.changed : nullptr;
    if (request.is_csv) {
      if (request.wants_totals_only) output.write(totals_csv(sinks.given, changed_case));
    } else {
      if (sinks.has_row_lines) output.write("\n");
      output.write(totals_text(sinks.given, changed_case));
    }
  }
  output.flush();
}

}  // namespace

int run_table(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  TableRequest request;
  std::vector<std::vector<float>> axes;
  PlantState start;
  std::optional<SeriesInput> input;
  std::optional<Series> series;
  try {
    request = parse_table_args(args);
    if (request.wants_help) {
      errno = 0;
      out << table_usage_text();
      out.flush();
      if (out) return table_status_ok;
      err << "corvale-table: " << TableOutput::write_failure() << '\n';
      return table_status_write_error;
    }
    // A chart written over the series would destroy the data it is drawn
    // from, whatever name the file is given by.
    if (request.has_plot() && request.has_series()) refuse_plot_onto_input(request.plot_path, request.series_path);
    start = table_start_state(request);
    if (request.has_series()) {
      input.emplace(request.series_path, series_options(request));
      SeriesCheck check(request, start);
      series = input->check(&check);
    } else {
      axes = table_axes(request.sweeps);
      check_sweep_changes(request, axes, start);
    }
    if (request.has_plot() && series && series->row_count > static_cast<std::size_t>(max_table_points))
      throw TableUsageError("--plot " + request.plot_path + ": a chart holds at most " +
                            with_thousands_grouped(std::to_string(max_table_points)) + " rows");
  } catch (const TableUsageError& e) {
    err << "corvale-table: " << e.what() << '\n';
    return table_status_bad_arguments;
  } catch (const TableIoError& e) {
    err << "corvale-table: " << e.what() << '\n';
    return table_status_write_error;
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
  try {
    write_table(request, start, axes, input ? &*input : nullptr, rows, plot ? &*plot : nullptr, out);
  } catch (const TableIoError& e) {
    // The run stops here; the chart, never drawn, leaves no file behind.
    plot.reset();
    err << "corvale-table: " << e.what() << '\n';
    return table_status_write_error;
  }
  if (plot) {
    try {
      plot->draw();
    } catch (const PlotError& e) {
      plot_error = e.what();
    }
  }
  if (!plot_error.empty()) err << "corvale-table: " << plot_error << '\n';
  return plot_error.empty() ? table_status_ok : table_status_write_error;
}

}  // namespace corvale
