// Where the solved points of a study go, in order: the text table or the
// CSV rows on standard output, the totals, the chart. Each sink takes every
// point with its solution and changes nothing of it, so that their order
// is only that of their output. The rows' text (CSV or text) is made on
// the thread that solved the point, and taken here in order as finished
// bytes.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "table/study/point_solver.h"
#include "table/study/point_source.h"
#include "table/study/study_totals.h"
#include "table/study/table_columns.h"
#include "table/study/table_csv.h"
#include "table/chart/table_plot.h"
#include "table/study/text_table.h"

namespace corvale {

// Standard output, written a block at a time; a write that fails stops
// the run at once (TableIoError), however many rows are still to come.
class TableOutput {
 public:
  explicit TableOutput(std::ostream& out) : out_(out) {}
  void write(std::string_view text);
  void flush();
  // What to say of a write that failed, with errno's reason when it has one.
  static std::string write_failure();

 private:
  std::ostream& out_;
  std::string block_;
};

class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void take(const StudyPoint& point, const SolvedPoint& solved) = 0;
  // After the last point.
  virtual void finish() {}
};

// A sink of the rows' own lines, which can be made on the threads that
// solve the points: make_row() there, for any point in any order, then
// take_made() here with its bytes, point by point in order.
class RowLineSink : public RowSink {
 public:
  // Before the first point: the threads make_row() is called from.
  virtual void use_threads(std::size_t threads) = 0;
  // Point `point`'s row into `bytes`, on solving thread `thread`.
  virtual void make_row(std::size_t thread, const StudyPoint& point, const SolvedPoint& solved,
                        std::string& bytes) = 0;
  virtual void take_made(const StudyPoint& point, std::string_view bytes) = 0;
};

// The table's line of a point, its changed case as `layout` declares it.
TableLine table_line_of(const TableLayout& layout, const StudyPoint& point, const SolvedPoint& solved);

// CSV rows, written as they come.
class CsvSink final : public RowLineSink {
 public:
  CsvSink(const TableLayout& layout, TableOutput& output) : layout_(layout), output_(output) {}
  void take(const StudyPoint& point, const SolvedPoint& solved) override;
  void use_threads(std::size_t) override {}
  void make_row(std::size_t thread, const StudyPoint& point, const SolvedPoint& solved, std::string& bytes) override;
  void take_made(const StudyPoint& point, std::string_view bytes) override;

 private:
  const TableLayout& layout_;
  TableOutput& output_;
};

// The aligned text table, written when the last point has come; a blank
// line between the blocks of a grid.
class TextSink final : public RowLineSink {
 public:
  TextSink(const TableLayout& layout, TableOutput& output) : layout_(layout), table_(layout), output_(output) {}
  void take(const StudyPoint& point, const SolvedPoint& solved) override;
  void use_threads(std::size_t threads) override;
  void make_row(std::size_t thread, const StudyPoint& point, const SolvedPoint& solved, std::string& bytes) override;
  void take_made(const StudyPoint& point, std::string_view bytes) override;
  void finish() override;

 private:
  const TableLayout& layout_;
  TextTable table_;
  std::vector<TextWidths> thread_widths_;  // the widest fields each solving thread has made
  TableOutput& output_;
  bool has_lines_ = false;
};

// A series' totals, weighed by hours, written when the last point has
// come: as text after a blank line (`after_rows`: rows were printed), or
// as one CSV header and row.
class TotalsSink final : public RowSink {
 public:
  // `layout`, `solvers`: the study's columns and its solvers' totals.
  TotalsSink(const TableLayout& layout, StudySolverTotals solvers, TableOutput& output, bool is_csv,
             bool has_changed_case, bool after_rows)
      : layout_(layout), solvers_(solvers), output_(output), is_csv_(is_csv), has_changed_case_(has_changed_case),
        after_rows_(after_rows) {}
  void take(const StudyPoint& point, const SolvedPoint& solved) override;
  void finish() override;

 private:
  const TableLayout& layout_;
  StudySolverTotals solvers_;
  TableOutput& output_;
  bool is_csv_, has_changed_case_, after_rows_;
  StudyTotals given_;
  ChangedTotals changed_;
};

// The CSV rows of a run taken by the program that runs it instead of
// written (the Python module builds its frame of them): given the columns
// before the first row, then each row's line in order, on the run's thread.
class CsvRowTaker {
 public:
  virtual ~CsvRowTaker() = default;
  virtual void start(const TableLayout& layout) = 0;
  virtual void take(const TableLine& line) = 0;
};

// The rows handed to a CsvRowTaker.
class TakenCsvSink final : public RowSink {
 public:
  TakenCsvSink(const TableLayout& layout, CsvRowTaker& taker) : layout_(layout), taker_(taker) { taker_.start(layout); }
  void take(const StudyPoint& point, const SolvedPoint& solved) override {
    taker_.take(table_line_of(layout_, point, solved));
  }

 private:
  const TableLayout& layout_;
  CsvRowTaker& taker_;
};

// The chart's points.
class ChartSink final : public RowSink {
 public:
  ChartSink(const TableLayout& layout, TablePlot& plot) : layout_(layout), plot_(plot) {}
  void take(const StudyPoint& point, const SolvedPoint& solved) override {
    const TableLine line = table_line_of(layout_, point, solved);
    plot_.add(line.given, line.changed, point.label);
  }

 private:
  const TableLayout& layout_;
  TablePlot& plot_;
};

}  // namespace corvale
