// The system clock.
#include <time.h>

#include "platform/clock.h"
#include "platform/no_destructor.h"
#include "platform/service.h"

namespace ov::platform {
namespace {

// Reads the wall clock afresh on each call, so a later call can give an earlier date once the
// system time is set back.
class SystemClock final : public Clock {
 public:
  Date now() override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // The nanosecond part stays below 1,000,000,000, so narrowing it to 32 bits loses nothing.
    return Date{static_cast<std::int64_t>(ts.tv_sec), static_cast<std::int32_t>(ts.tv_nsec)};
  }
};

}  // namespace

template <>
Clock& platformDefault<Clock>() {
  static NoDestructor<SystemClock> clock;
  return *clock;
}

}  // namespace ov::platform
