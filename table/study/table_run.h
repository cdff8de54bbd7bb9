// The corvale-table command: arguments in, a what-if table out.
//
// Everything that can be wrong with the arguments, the series file (read
// through once to check every row) and a baseline that cannot be solved
// is found before the first character of the table is written; points
// that fail or do not converge are rows of the table, not errors. Rows are
// solved a batch of a few thousand at a time (a series' from the spool its
// check filled), on --jobs threads, each row's line made by the thread
// that solved it, then written in their order as CSV at once, or kept in a spool until the text table's widths are known, so a
// table of a million points needs no more memory than one of ten, and its
// bytes are the same for every number of threads; only a chart (--plot)
// keeps a few bytes of every point until it is drawn. A write to standard
// output that fails ends the run at once.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "table/study/parallel_solve.h"
#include "table/series/series_input.h"

namespace corvale {

// Exit statuses of the command.
constexpr int table_status_ok = 0;
constexpr int table_status_write_error = 1;
constexpr int table_status_bad_arguments = 2;
constexpr int table_status_interrupted = 130;  // a run stopped by its interrupt, as by SIGINT

// What a run whose memory runs out says on `err`; it ends with
// table_status_write_error.
constexpr std::string_view table_out_of_memory_text = "out of memory: the system gives the run no more";

// Runs the command with `args` (without the program name): the table or the
// usage on `out`; for bad arguments one line on `err` and nothing on `out`;
// for a write that fails, one line on `err`. Returns the exit status.
int run_table(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

// The same with the series in memory: `args` name it `--series NAME`, and
// `frame` gives its fields (a program that holds its conditions as columns).
int run_table(std::span<const std::string_view> args, const SeriesFeed& frame, std::ostream& out, std::ostream& err);

// The same, `frame` null without a series in memory, with `interrupt` asked
// after each point the calling thread checks or solves: when it answers
// true, or the feed throws SolveInterrupted, the run stops at once, its
// chart's new file removed and the rest of its table unwritten, and returns
// table_status_interrupted with nothing on `err`.
int run_table(std::span<const std::string_view> args, const SeriesFeed* frame, const SolveInterrupt& interrupt,
              std::ostream& out, std::ostream& err);

// The same, a CSV table's rows (not its totals) handed to `rows`, when not
// null, instead of written to `out` with their header.
class CsvRowTaker;
int run_table(std::span<const std::string_view> args, const SeriesFeed* frame, const SolveInterrupt& interrupt,
              CsvRowTaker* rows, std::ostream& out, std::ostream& err);

}  // namespace corvale
