// How long a program's main loop takes to answer: a D-Bus property read,
// sent again and again, that the program serves on its main loop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ov::bench {

using Clock = std::chrono::steady_clock;

/// Reads org.freedesktop.FileManager1's properties from the bus name
/// `owner` (the file manager's unique name) on the session bus, one read
/// at a time, the next `gap` after the last was sent, while running.
class BusProbe {
 public:
  BusProbe(std::string owner, std::chrono::microseconds gap);
  ~BusProbe();
  BusProbe(const BusProbe&) = delete;
  BusProbe& operator=(const BusProbe&) = delete;

  void start();
  /// Stops after the read in flight is answered.
  void stop();

  /// The longest answer, in milliseconds, among the reads in flight at any
  /// time from `from` to `to`; waits (up to a minute) for the reads that
  /// began before `to` to be answered.  Nothing when there were none.
  std::optional<double> longest(Clock::time_point from, Clock::time_point to);
  /// Why the last read failed, empty when none did.
  std::string failure() const;

 private:
  struct Read {
    Clock::time_point sent, answered;
  };
  void run();

  std::string owner_;
  std::chrono::microseconds gap_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool running_ = false, stopping_ = false, busy_ = false;
  std::vector<Read> reads_;
  std::string failure_;
  std::thread thread_;
};

/// The value of OpenWindowsWithLocations at `owner` as GVariant's text;
/// nothing when it could not be read.
std::optional<std::string> openWindowsWithLocations(const std::string& owner);

/// The unique bus name that owns `name` on the session bus, waiting up to
/// `timeout` for one; nothing when none came.
std::optional<std::string> busOwner(const std::string& name, std::chrono::milliseconds timeout);

}  // namespace ov::bench
