// Background work done at once, on the calling thread.
#pragma once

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
};

}  // namespace ov::platform::fake
