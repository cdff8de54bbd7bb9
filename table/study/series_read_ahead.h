// A series read and checked on a thread of its own while the points it
// has checked are solved. The reading thread reads the file once,
// checks each row as SeriesInput::check does, copies it into a batch
// (point_batch.h) and hands the batches over in order, at most
// read_ahead_batches of them waiting at a time, so that the points read
// ahead of the solving take bounded memory whatever the file's length; the
// run takes them in order and solves them while the rest of the file is
// still being checked.
//
// The run prints nothing until finish() has said that the whole file is
// checked (held_output.h keeps what it writes before): a fault anywhere in
// the file is the fault a check of the whole file first gives, its message
// the same, and a fault the run finds on its own side before the end (an
// input set on the command line that the series gives, a changed case
// beyond its limits) yields to it, as it would after a whole check.
//
// Nothing but the reading happens on the thread. The interrupt of a file's
// run is asked on the calling thread alone. A series in memory asks its
// caller's interrupt from its own feed, which then runs on the reading
// thread: the feed runs holding a lock it lets go of between rows, and the
// calling thread asks the interrupt only with that lock (interrupt_now;
// when the feed has it, the question waits for the next), so that no two
// threads ever ask it at once; the feed's SolveInterrupted ends the read as
// its fault. The object's end makes the thread give up at the next batch
// it hands over (a few thousand rows on), and joins it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "table/series/series_input.h"
#include "table/study/parallel_solve.h"
#include "table/study/point_batch.h"

namespace corvale {

// Batches read and not yet taken, at most.
constexpr std::size_t read_ahead_batches = 4;

class SeriesReadAhead {
 public:
  // Starts reading `input` on a thread of its own; throws
  // std::system_error when no thread can be started. `is_fed`: a series
  // in memory, whose feed asks the interrupt.
  SeriesReadAhead(SeriesInput& input, bool is_fed);
  ~SeriesReadAhead();
  SeriesReadAhead(const SeriesReadAhead&) = delete;
  SeriesReadAhead& operator=(const SeriesReadAhead&) = delete;

  // The series' header (no rows counted yet), once it is read; the read's
  // fault when it ends before. Throws SeriesError, SolveInterrupted.
  Series header(const SolveInterrupt& interrupt);
  // The next batch of checked points, in the file's order, in place of
  // what `batch` held; false when no more will come (the read has ended,
  // and finish() says how).
  bool next(PointBatch& batch, const SolveInterrupt& interrupt);
  // Whether the read has ended, well or with its fault.
  bool has_ended();
  // `interrupt`, as the calling thread may ask it while the read goes on.
  SolveInterrupt interrupt_now(const SolveInterrupt& interrupt);
  // Once it has ended: the series read whole, or its fault thrown (a
  // SeriesError, or what else stopped the reading).
  Series ended_series();
  // Waits for the read's end, giving up the batches not yet taken (the
  // run stops): the series read whole, or its fault thrown. Throws
  // SeriesError, SolveInterrupted.
  Series finish(const SolveInterrupt& interrupt);

 private:
  class Reader;
  // Waits under `hold` until `done` holds, asking `interrupt` now and then.
  template <class Done>
  void wait_for(std::unique_lock<std::mutex>& hold, const SolveInterrupt& interrupt, Done done);
  void read(SeriesInput& input);
  void stop();

  std::mutex feed_lock_;  // held by the feed of a series in memory but between rows
  std::mutex lock_;
  std::condition_variable changed_;  // a batch handed over or taken, the header read, the end
  // Under lock_:
  std::deque<PointBatch> ready_;   // read, not yet taken, in order
  std::vector<PointBatch> spare_;  // taken back, their room kept for the next points
  bool has_header_ = false;
  bool has_ended_ = false;
  bool is_stopping_ = false;       // the reader is to give up at its next batch
  bool is_discarding_ = false;     // the reader checks on, handing no batch over
  const bool is_fed_;              // the feed of a series in memory asks the interrupt
  Series series_;                  // the header, then the series read whole
  std::exception_ptr failure_;     // the read's fault; null: none
  std::thread thread_;
};

}  // namespace corvale
