// Background work done at once, on the calling thread.
#pragma once

#include <vector>

#include "platform/background.h"

namespace ov::platform::fake {

/// Runs each job's work and end inside `start`: the extension object then
/// behaves exactly as if it had no worker.
class ImmediateBackground final : public Background {
 public:
  void start(std::function<void()> work, std::function<void()> done) override {
    try {
      work();
    } catch (...) {
    }
    done();
  }
  void later(std::function<void()> step) override { step(); }
  void finish() override {}

  /// A delayed step waits until the test runs it.
  void after(std::chrono::milliseconds delay, std::function<void()> step) override {
    delayed.push_back({delay, std::move(step)});
  }
  /// Runs the delayed steps given so far, as their time came; true when
  /// there was one.
  bool runDelayed() {
    auto due = std::move(delayed);
    delayed.clear();
    for (auto& step : due) step.step();
    return !due.empty();
  }

  struct Delayed {
    std::chrono::milliseconds delay;
    std::function<void()> step;
  };
  std::vector<Delayed> delayed;
};

}  // namespace ov::platform::fake
