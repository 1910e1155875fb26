// Background work that the test moves on step by step.
#pragma once

#include <deque>

#include "platform/background.h"

namespace ov::platform::fake {

/// Holds every job until the test says: `runWork` does the oldest pending
/// work (as the worker thread would), `deliver` runs the ends that are ready
/// (as the main loop would).  `finish` does both for everything, as a host
/// call that cannot wait would.
class ManualBackground final : public Background {
 public:
  void start(std::function<void()> work, std::function<void()> done) override {
    pending_.push_back({std::move(work), std::move(done)});
  }

  /// A later step is ready at once: the next `deliver` runs it.
  void later(std::function<void()> step) override { ready_.push_back(std::move(step)); }

  /// A delayed step is never due by itself: `runDelayed` runs those given so far.
  void after(std::chrono::milliseconds, std::function<void()> step) override {
    delayed_.push_back(std::move(step));
  }
  bool runDelayed() {
    auto due = std::move(delayed_);
    delayed_.clear();
    for (auto& step : due) step();
    return !due.empty();
  }

  void finish() override {
    while (!pending_.empty() || !ready_.empty()) {
      while (runWork()) {
      }
      deliver();
    }
  }

  /// Does the oldest pending work; false when there is none.
  bool runWork() {
    if (pending_.empty()) return false;
    Job job = std::move(pending_.front());
    pending_.pop_front();
    try {
      job.work();
    } catch (...) {
    }
    ready_.push_back(std::move(job.done));
    return true;
  }

  /// Runs the ends of the work done so far, in order, and the later steps
  /// that those give.
  void deliver() {
    while (deliverOne()) {
    }
  }

  /// Runs the oldest end that is ready, as one turn of the main loop
  /// would; false when none is.
  bool deliverOne() {
    if (ready_.empty()) return false;
    auto done = std::move(ready_.front());
    ready_.pop_front();
    done();
    return true;
  }

  bool idle() const { return pending_.empty() && ready_.empty(); }

 private:
  struct Job {
    std::function<void()> work;
    std::function<void()> done;
  };
  std::deque<Job> pending_;
  std::deque<std::function<void()>> ready_;
  std::deque<std::function<void()>> delayed_;
};

}  // namespace ov::platform::fake
