// The run: read the request, build its point source, its solver chain and
// its sinks, check every point once, then solve the points a batch at a
// time and hand each on to the sinks in one loop. A series solved on more
// than one thread is checked while it is solved (series_read_ahead.h), its
// table held back until the check has ended.
#include "table/study/table_run.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "table/study/held_output.h"
#include "table/study/parallel_solve.h"
#include "table/study/point_batch.h"
#include "table/study/point_solver.h"
#include "table/study/solver_chain.h"
#include "table/study/point_source.h"
#include "table/study/row_sinks.h"
#include "table/study/series_read_ahead.h"
#include "table/series/series_input.h"
#include "table/series/series_reader.h"
#include "services/shown_text.h"
#include "table/study/sweep_points.h"
#include "table/study/table_columns.h"
#include "table/study/table_csv.h"
#include "table/study/table_preamble.h"
#include "table/chart/table_plot.h"
#include "table/study/table_point.h"
#include "table/study/table_request.h"

namespace corvale {
namespace {

// A message on standard error: one line, whatever bytes of a file, a label
// or an argument it quotes.
void tell(std::ostream& err, std::string_view message) { err << "corvale-table: " << shown_text(message) << '\n'; }

// An input set on the command line must be one the series leaves alone.
void check_series_inputs(const TableRequest& request, const Series& series) {
  for (const InputFit& fit : request.fits)
    if (std::find(series.inputs.begin(), series.inputs.end(), fit.input) != series.inputs.end())
      throw TableUsageError("--solve " + fit.text + ": the fit finds " + std::string(fit.input->name) +
                            ", which the series gives on every row");
  for (const InputSetting& setting : request.point_inputs)
    if (std::find(series.inputs.begin(), series.inputs.end(), setting.input) != series.inputs.end())
      throw TableUsageError(std::string(setting.input->name) + "=" + shortest_single(setting.value) +
                            ": the series gives " + std::string(setting.input->name) + " on every row already");
}

// The threads the request solves on.
int solve_jobs(const TableRequest& request) { return request.jobs > 0 ? request.jobs : default_solve_jobs(); }

// The points of the request: its series, read and checked whole, or its
// sweeps.
struct StudySource {
  std::optional<SeriesInput> input;
  std::optional<Series> series;  // its header alone while read_ahead reads it
  std::unique_ptr<PointSource> points;
  // The series checked while its points are solved; null: checked
  // whole first. Ends before the input it reads.
  std::unique_ptr<SeriesReadAhead> read_ahead;
};

// Whether the series is checked as it is solved: solved on more than one
// thread, and drawn in no chart (whose captions count the rows and whose
// file is made before the solving threads start).
bool reads_ahead(const TableRequest& request) {
  return request.has_series() && !request.has_plot() && solve_jobs(request) > 1;
}

void open_study_source(const TableRequest& request, const SeriesFeed* frame, const SolveInterrupt& interrupt,
                       StudySource& source) {
  if (request.has_series()) {
    SeriesOptions options{request.label_column, request.delimiter, {}, request.plant.limits};
    for (const InputFit& fit : request.fits)
      if (!fit.target) options.target_figures.emplace_back(fit.figure, fit.text);
    if (frame)
      source.input.emplace(request.series_path, options, *frame);
    else
      source.input.emplace(request.series_path, options);
    source.points = std::make_unique<SeriesSource>(*source.input, request.series_path);
    // A reading thread that cannot be started leaves the check whole first.
    if (reads_ahead(request)) {
      try {
        source.read_ahead = std::make_unique<SeriesReadAhead>(*source.input, frame != nullptr);
      } catch (const std::system_error&) {
      }
    }
    if (source.read_ahead)
      source.series = source.read_ahead->header(interrupt);
    else
      source.series = source.input->check(nullptr);
    check_series_inputs(request, *source.series);
  } else {
    source.points = std::make_unique<SweepSource>(request.sweeps, table_axes(request.sweeps, request.plant.limits));
  }
}

void check_points(PointSource& points, const PointSolver& solver, const SolveInterrupt& interrupt) {
  if (!solver.checks_points()) return;
  points.rewind();
  StudyPoint point;
  while (points.next(point)) {
    solver.check(point, points);
    if (interrupt && interrupt()) throw SolveInterrupted();
  }
}

// The same for a batch read ahead: its points checked before any is solved.
void check_batch(const PointBatch& batch, const PointSource& points, const PointSolver& solver,
                 const SolveInterrupt& interrupt) {
  if (!solver.checks_points()) return;
  for (std::size_t i = 0; i < batch.size(); ++i) solver.check(batch.point(i), points);
  if (interrupt && interrupt()) throw SolveInterrupted();
}

bool is_interrupt(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const SolveInterrupted&) {
    return true;
  } catch (...) {
    return false;
  }
}

// A fault the run meets while its series is still being read yields to a
// fault of the series, which a check of the whole file first would have
// met before it: the message told and the status returned.
int tell_first_fault(StudySource& source, const SolveInterrupt& interrupt, std::string_view message, int status,
                     std::ostream& err) {
  if (source.read_ahead) {
    try {
      source.read_ahead->finish(interrupt);
    } catch (const TableUsageError& e) {
      tell(err, e.what());
      return table_status_bad_arguments;
    } catch (const SolveInterrupted&) {
      return table_status_interrupted;
    }
  }
  tell(err, message);
  return status;
}

// Writes the table: preamble, rows, totals. Throws TableIoError; with a
// series read ahead, its fault (SeriesError) and the points' (the changed
// case's limits), TableUsageError.
void write_table(const TableRequest& request, const PlantState& start, StudySource& source,
                 const TableLayout& layout, SolverChain& solver, TablePlot* plot, const SolveInterrupt& interrupt,
                 CsvRowTaker* rows, std::ostream& out) {
  const Series* series = source.series ? &*source.series : nullptr;
  SeriesReadAhead* read_ahead = source.read_ahead.get();
  std::optional<HeldOutput> held;
  if (read_ahead) held.emplace(out);
  TableOutput output(held ? held->stream() : out);
  const bool has_row_lines = !(series && request.wants_totals_only);
  // In the order they write: the rows' text before the totals that follow it.
  std::vector<std::unique_ptr<RowSink>> sinks;
  if (plot) sinks.push_back(std::make_unique<ChartSink>(layout, *plot));
  RowLineSink* lines = nullptr;
  if (has_row_lines && request.is_csv && rows) {
    // The caller takes the rows' fields as they are solved, not their bytes.
    sinks.push_back(std::make_unique<TakenCsvSink>(layout, *rows));
  } else if (has_row_lines) {
    if (request.is_csv)
      sinks.push_back(std::make_unique<CsvSink>(layout, output));
    else
      sinks.push_back(std::make_unique<TextSink>(layout, output));
    lines = static_cast<RowLineSink*>(sinks.back().get());
  }
  if (series && (!request.is_csv || request.wants_totals_only))
    sinks.push_back(std::make_unique<TotalsSink>(layout, solver.solver_totals(), output, request.is_csv,
                                                 request.has_changed_case(), has_row_lines));
  // The preamble goes out at once: a standard output that cannot be
  // written stops the run before any point is solved. A series read ahead
  // has its rows counted, and anything printed, only once it is checked.
  if (!held) {
    output.write(table_preamble(request, start, series));
    output.flush();
  }
  if (has_row_lines && request.is_csv && !rows) output.write(csv_heading(layout));
  // The rows' lines are made by the threads that solve them, unless a
  // solver solves in order (the marginal), after them.
  RowLineSink* made_lines = solver.solves_in_order() ? nullptr : lines;
  PointFinish make_line;
  if (made_lines)
    make_line = [made_lines](std::size_t thread, const StudyPoint& point, const SolvedPoint& solved, std::string& bytes) {
      made_lines->make_row(thread, point, solved, bytes);
    };
  // The points a batch at a time, two batches handed to the workers at
  // once: while they solve the newer, and go on to it as the older runs
  // out of points, the sinks take the older here, in order, once it is
  // solved, and the one after is read into its place.
  PointSource& points = *source.points;
  if (!read_ahead) points.rewind();
  // The series read ahead is checked once its last batch is taken: the
  // whole series is known, and what was held goes out after its preamble.
  auto release = [&] {
    source.series = read_ahead->ended_series();
    held->release(table_preamble(request, start, &*source.series));
  };
  auto next_batch = [&](PointBatch& into) {
    if (!read_ahead) return fill_batch(points, into);
    if (!held->is_held()) return false;
    if (read_ahead->next(into, interrupt)) {
      check_batch(into, points, solver, read_ahead->interrupt_now(interrupt));
      return true;
    }
    release();
    return false;
  };
  PointBatch batches[2];
  ParallelSolve solving(solver, solve_jobs(request), std::move(make_line));
  if (made_lines) made_lines->use_threads(solving.threads());
  PointBatch* batch = &batches[0];
  PointBatch* next = &batches[1];
  bool has_next = next_batch(*batch);
  if (has_next) {
    solving.start(*batch);
    has_next = next_batch(*next);
    if (has_next) solving.start(*next);
  }
  while (batch->size() > 0) {
    const std::exception_ptr failure = solving.finish(*batch, read_ahead ? read_ahead->interrupt_now(interrupt) : interrupt);
    for (std::size_t i = 0; i < batch->size(); ++i) {
      const StudyPoint point = batch->point(i);
      solver.solve_in_order(point, batch->solved(i));
      for (const std::unique_ptr<RowSink>& sink : sinks) {
        if (sink.get() == made_lines)
          made_lines->take_made(point, batch->row_bytes(i));
        else
          sink->take(point, batch->solved(i));
      }
    }
    if (failure) {
      // A solve that failed stops the run where it would have stopped
      // after a check of the whole series: the rest is checked (its fault
      // comes first), and the rows before it go out.
      if (held && held->is_held() && !is_interrupt(failure)) {
        PointBatch rest;
        while (next_batch(rest)) {
        }
      }
      std::rethrow_exception(failure);
    }
    if (!has_next) break;
    has_next = next_batch(*batch);
    if (has_next) solving.start(*batch);
    std::swap(batch, next);
  }
  for (const std::unique_ptr<RowSink>& sink : sinks) sink->finish();
  output.flush();
}

// The command, its series from a file or from memory.
int run_checked(std::span<const std::string_view> args, const SeriesFeed* frame, const SolveInterrupt& interrupt,
                CsvRowTaker* rows, std::ostream& out, std::ostream& err) {
  TableRequest request;
  PlantState start;
  StudySource source;
  std::optional<SolverChain> solvers;
  TableLayout layout;
  try {
    request = parse_table_args(args);
    if (request.wants_help || request.wants_version) {
      errno = 0;
      if (request.wants_help)
        out << table_usage_text();
      else
        out << table_version_text();
      out.flush();
      if (out) return table_status_ok;
      tell(err, TableOutput::write_failure());
      return table_status_write_error;
    }
    // A chart written over the series would destroy the data it is drawn
    // from, whatever name the file is given by.
    if (request.has_plot() && request.has_series() && !frame) refuse_plot_onto_input(request.plot_path, request.series_path);
    start = table_start_state(request);
    if (frame && !request.has_series()) throw TableUsageError("a series in memory needs --series NAME");
    open_study_source(request, frame, interrupt, source);
    solvers.emplace(request, start);
    // The study's columns: the figures and the solvers' own, the one list
    // the table, its header and the chart's figures are read from.
    layout = solvers->layout(request, source.series ? &*source.series : nullptr);
    resolve_plot_figures(request, layout, solvers->absent_figures());
    if (!source.read_ahead) check_points(*source.points, *solvers, interrupt);
    if (request.has_plot() && source.series && source.series->row_count > static_cast<std::size_t>(max_table_points))
      throw TableUsageError("--plot " + request.plot_path + ": a chart holds at most " +
                            with_thousands_grouped(std::to_string(max_table_points)) + " rows");
  } catch (const TableUsageError& e) {
    return tell_first_fault(source, interrupt, e.what(), table_status_bad_arguments, err);
  } catch (const TableIoError& e) {
    return tell_first_fault(source, interrupt, e.what(), table_status_write_error, err);
  } catch (const SolveInterrupted&) {
    return table_status_interrupted;
  }
  // A chart that cannot be made is found before the table and told after
  // it: the table is printed either way.
  std::optional<TablePlot> plot;
  std::string plot_error;
  if (request.has_plot()) {
    try {
      plot.emplace(request, layout, start, source.series ? &*source.series : nullptr);
    } catch (const PlotError& e) {
      plot_error = e.what();
    }
  }
  try {
    write_table(request, start, source, layout, *solvers, plot ? &*plot : nullptr, interrupt, rows, out);
  } catch (const TableUsageError& e) {
    plot.reset();
    return tell_first_fault(source, interrupt, e.what(), table_status_bad_arguments, err);
  } catch (const TableIoError& e) {
    // The run stops here; the chart, never drawn, leaves no file behind.
    plot.reset();
    return tell_first_fault(source, interrupt, e.what(), table_status_write_error, err);
  } catch (const SolveInterrupted&) {
    plot.reset();
    return table_status_interrupted;
  }
  if (plot) {
    try {
      plot->draw();
    } catch (const PlotError& e) {
      plot_error = e.what();
    }
  }
  if (!plot_error.empty()) tell(err, plot_error);
  return plot_error.empty() ? table_status_ok : table_status_write_error;
}

// The command, memory that runs out (a limit on the process's memory that
// its threads have filled) a run that fails, not an end without a word.
int run_study(std::span<const std::string_view> args, const SeriesFeed* frame, const SolveInterrupt& interrupt,
              CsvRowTaker* rows, std::ostream& out, std::ostream& err) {
  try {
    return run_checked(args, frame, interrupt, rows, out, err);
  } catch (const std::bad_alloc&) {
    err << "corvale-table: " << table_out_of_memory_text << '\n';
    return table_status_write_error;
  }
}

}  // namespace

int run_table(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  return run_study(args, nullptr, {}, nullptr, out, err);
}

int run_table(std::span<const std::string_view> args, const SeriesFeed& frame, std::ostream& out, std::ostream& err) {
  return run_study(args, &frame, {}, nullptr, out, err);
}

int run_table(std::span<const std::string_view> args, const SeriesFeed* frame, const SolveInterrupt& interrupt,
              std::ostream& out, std::ostream& err) {
  return run_study(args, frame, interrupt, nullptr, out, err);
}

int run_table(std::span<const std::string_view> args, const SeriesFeed* frame, const SolveInterrupt& interrupt,
              CsvRowTaker* rows, std::ostream& out, std::ostream& err) {
  return run_study(args, frame, interrupt, rows, out, err);
}

}  // namespace corvale
