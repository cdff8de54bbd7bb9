/*
 * Keeps at most one pending time under `mutex_`; a new time or a stop notifies the thread, which
 * then looks at both again.
 */
#include "simulator/session_waker.h"

namespace corvale {

SessionWaker::SessionWaker(std::function<void()> wake) : wake_(std::move(wake)), thread_([this] { run(); }) {}

SessionWaker::~SessionWaker() {
  {
    std::lock_guard lock(mutex_);
    is_stopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void SessionWaker::wake_at(std::optional<RealTime> when) {
  {
    std::lock_guard lock(mutex_);
    when_ = when;
  }
  changed_.notify_one();
}

void SessionWaker::run() {
  std::unique_lock lock(mutex_);
  while (!is_stopping_) {
    if (!when_) {
      changed_.wait(lock);
      continue;
    }
    const RealTime when = *when_;
    // The time may have been replaced while the wait was timing out; then the new one must stand.
    if (changed_.wait_until(lock, when) == std::cv_status::timeout && when_ == when) {
      when_.reset();
      wake_();
    }
  }
}

}  // namespace corvale
