/*
 * Reads a series on a thread of its own and passes its rows on in batches, so that points can be
 * solved while later rows are still being read. The reader fills a batch and queues it when there
 * is room; next() takes batches from the front and gives spent ones back for refilling. One lock
 * guards the queue, the header, the flags and the failure, and one condition announces each change
 * to them. A fed input has a second lock, held while the feed runs and let go between rows, which
 * is when the caller's interrupt may be asked.
 */
#include "table/study/series_read_ahead.h"

#include <chrono>
#include <utility>

#include "table/study/point_source.h"

namespace corvale {
namespace {

// How often a wait asks the interrupt.
constexpr std::chrono::milliseconds interrupt_period{10};

// What the reader throws to give up reading.
struct ReadStopped {};

}  // namespace

// The sink of the checked rows, on the reading thread: each row into the
// batch being filled, a full batch handed over.
class SeriesReadAhead::Reader final : public SeriesSink {
 public:
  explicit Reader(SeriesReadAhead& owner) : owner_(owner) {}

  void take_header(const Series& header) override {
    {
      std::lock_guard<std::mutex> hold(owner_.lock_);
      owner_.series_ = header;
      owner_.has_header_ = true;
    }
    owner_.changed_.notify_all();
  }

  void take_row(const Series& series, const SeriesRow& row) override {
    // Between the feed's rows its lock is let go, and taken back before
    // the feed goes on.
    struct TakeBack {
      std::mutex* feed_lock;
      ~TakeBack() {
        if (feed_lock) feed_lock->lock();
      }
    } take_back{owner_.is_fed_ ? &owner_.feed_lock_ : nullptr};
    // hand_over() may wait for room or throw, so the lock is retaken by a destructor: read() still
    // owns it by its own guard and will unlock it on the way out.
    if (take_back.feed_lock) take_back.feed_lock->unlock();
    filling_.add(series_point(series, row, rows_++, settings_));
    if (filling_.is_full()) hand_over();
  }

  // Hands the batch being filled over, once there is room for it.
  void hand_over() {
    {
      std::unique_lock<std::mutex> hold(owner_.lock_);
      owner_.changed_.wait(hold, [this] {
        return owner_.is_stopping_ || owner_.is_discarding_ || owner_.ready_.size() < read_ahead_batches;
      });
      if (owner_.is_stopping_) throw ReadStopped();
      // While discarding, the batch is dropped but reading goes on, so the rest of the series is
      // still checked to its end.
      if (!owner_.is_discarding_) {
        owner_.ready_.push_back(std::move(filling_));
        filling_ = PointBatch();
        if (!owner_.spare_.empty()) {
          filling_ = std::move(owner_.spare_.back());
          owner_.spare_.pop_back();
        }
      }
    }
    owner_.changed_.notify_all();
    // A spare batch still holds the points of its last use, and a discarded one was never moved
    // away.
    filling_.clear();
  }

  bool has_points() const { return filling_.size() > 0; }

 private:
  SeriesReadAhead& owner_;
  PointBatch filling_;
  std::size_t rows_ = 0;
  std::vector<InputSetting> settings_;  // the current row's
};

SeriesReadAhead::SeriesReadAhead(SeriesInput& input, bool is_fed)
    : is_fed_(is_fed), thread_([this, &input] { read(input); }) {}

// Stopping comes first: a reader waiting for room would otherwise never wake, and the join would
// not return.
SeriesReadAhead::~SeriesReadAhead() {
  stop();
  thread_.join();
}

void SeriesReadAhead::read(SeriesInput& input) {
  Reader reader(*this);
  Series series;
  std::exception_ptr failure;
  bool is_stopped = false;
  try {
    {
      std::unique_lock<std::mutex> feeding(feed_lock_, std::defer_lock);
      if (is_fed_) feeding.lock();
      series = input.check_through(reader);
    }
    // The last batch is seldom full and is handed over here, after the feed lock is released, so a
    // wait for room does not hold up an interrupt.
    if (reader.has_points()) reader.hand_over();
  } catch (const ReadStopped&) {
    is_stopped = true;
  } catch (...) {
    failure = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    // After a stop or a failure the series keeps what take_header() stored.
    if (!is_stopped && !failure) series_ = std::move(series);
    failure_ = failure;
    has_ended_ = true;
  }
  changed_.notify_all();
}

void SeriesReadAhead::stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    is_stopping_ = true;
  }
  changed_.notify_all();
}

template <class Done>
void SeriesReadAhead::wait_for(std::unique_lock<std::mutex>& hold, const SolveInterrupt& interrupt, Done done) {
  if (!interrupt) {
    changed_.wait(hold, done);
    return;
  }
  const SolveInterrupt asked = interrupt_now(interrupt);
  while (!changed_.wait_for(hold, interrupt_period, done)) {
    // The interrupt is asked without the lock, so the reader can go on queueing batches meanwhile.
    hold.unlock();
    const bool is_interrupted = asked();
    hold.lock();
    if (is_interrupted) {
      is_stopping_ = true;
      changed_.notify_all();
      throw SolveInterrupted();
    }
  }
}

Series SeriesReadAhead::header(const SolveInterrupt& interrupt) {
  std::unique_lock<std::mutex> hold(lock_);
  wait_for(hold, interrupt, [this] { return has_header_ || has_ended_; });
  // A failure that comes after the header is left for finish() or ended_series() to throw.
  if (failure_ && !has_header_) std::rethrow_exception(failure_);
  return series_;
}

bool SeriesReadAhead::next(PointBatch& batch, const SolveInterrupt& interrupt) {
  {
    std::unique_lock<std::mutex> hold(lock_);
    wait_for(hold, interrupt, [this] { return !ready_.empty() || has_ended_; });
    // Once reading has failed, batches still queued are not given out; false means no more points,
    // whether by failure or by the end.
    if (failure_ || ready_.empty()) return false;
    batch.swap_points(ready_.front());
    // The swap leaves the caller's former points in this batch, whose storage the reader can use
    // again.
    spare_.push_back(std::move(ready_.front()));
    ready_.pop_front();
  }
  changed_.notify_all();
  return true;
}

bool SeriesReadAhead::has_ended() {
  std::lock_guard<std::mutex> hold(lock_);
  return has_ended_;
}

SolveInterrupt SeriesReadAhead::interrupt_now(const SolveInterrupt& interrupt) {
  if (!is_fed_ || !interrupt) return interrupt;
  return [this, &interrupt] {
    // Only tried, not waited for: while the feed is running the answer is "not interrupted", and
    // the next period asks again. The result refers to `interrupt`, which must outlive it.
    std::unique_lock<std::mutex> between_rows(feed_lock_, std::try_to_lock);
    return between_rows.owns_lock() && interrupt();
  };
}

Series SeriesReadAhead::finish(const SolveInterrupt& interrupt) {
  std::unique_lock<std::mutex> hold(lock_);
  // Set before the queue is cleared and announced, so a reader waiting for room wakes, drops its
  // batch and reads on to the end.
  is_discarding_ = true;
  ready_.clear();
  changed_.notify_all();
  wait_for(hold, interrupt, [this] { return has_ended_; });
  if (failure_) std::rethrow_exception(failure_);
  return series_;
}

// Does not wait, so it gives the full series only once has_ended() is true.
Series SeriesReadAhead::ended_series() {
  std::lock_guard<std::mutex> hold(lock_);
  if (failure_) std::rethrow_exception(failure_);
  return series_;
}

}  // namespace corvale
