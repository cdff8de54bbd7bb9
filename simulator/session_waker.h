// Wakes the main loop at a real time: a thread of its own that sleeps
// until the time it is given and then calls its `wake` (which posts an
// event to the keyboard, ending the loop's wait for input). A new time
// replaces the last; none means nothing to wake for, and the thread then
// sleeps until it is given one. It never runs any of the program's steps.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "simulator/scenario_clock.h"

namespace corvale {

class SessionWaker {
 public:
  explicit SessionWaker(std::function<void()> wake);
  ~SessionWaker();  // stops and joins the thread
  SessionWaker(const SessionWaker&) = delete;
  SessionWaker& operator=(const SessionWaker&) = delete;

  void wake_at(std::optional<RealTime> when);

 private:
  void run();

  std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<RealTime> when_;
  bool is_stopping_ = false;
  std::thread thread_;  // last: started once the rest is set
};

}  // namespace corvale
