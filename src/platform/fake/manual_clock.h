// A clock that shows what the test sets.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/clock.h"

namespace ov::platform::fake {

class ManualClock final : public Clock {
 public:
  explicit ManualClock(Date start = Date{1'800'000'000, 0}) : current(start) {}

  Date now() override { return current; }

  /// Moves the clock by a number of seconds (may be fractional or negative).
  void advance(double seconds) {
    const auto delta = static_cast<std::int64_t>(std::llround(seconds * 1e9));
    std::int64_t nanos = current.nanoseconds + delta % 1'000'000'000;
    current.seconds += delta / 1'000'000'000;
    if (nanos < 0) {
      nanos += 1'000'000'000;
      --current.seconds;
    } else if (nanos >= 1'000'000'000) {
      nanos -= 1'000'000'000;
      ++current.seconds;
    }
    current.nanoseconds = static_cast<std::int32_t>(nanos);
  }

  Date current;
};

}  // namespace ov::platform::fake
