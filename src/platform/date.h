// Absolute instants with sub-second precision.
#pragma once

#include <compare>
#include <cstdint>

namespace ov::platform {

/// An instant as seconds and nanoseconds since 1970-01-01 00:00:00 UTC.
/// Two dates are equal only when they are the same instant to the nanosecond.
struct Date {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;  // always in [0, 1e9)

  friend auto operator<=>(const Date&, const Date&) = default;

  /// Seconds since 1970 as a double, as file formats store times.
  double timeIntervalSince1970() const {
    return static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9;
  }

  /// A fixed instant centuries before any clock reading (0001-01-01 UTC).
  static constexpr Date distantPast() { return Date{-62135596800, 0}; }
};

/// The seconds from `from` to `to`, negative when `to` is earlier.  Computed
/// from the parts so that distant dates lose no precision of the difference.
inline double secondsBetween(Date from, Date to) {
  return static_cast<double>(to.seconds - from.seconds) +
         static_cast<double>(to.nanoseconds - from.nanoseconds) / 1e9;
}

}  // namespace ov::platform
