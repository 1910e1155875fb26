// The host stand-in driven as a file manager would drive it, with a ping
// every millisecond or so whose answers tell how long the host's main loop
// was busy.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "integration/child_process.h"
#include "support/process_stats.h"

namespace ov::bench {

using Clock = std::chrono::steady_clock;

/// One badge call of the host, as its line gives it.
struct BadgeCall {
  std::string id;
  std::string url;
  friend auto operator<=>(const BadgeCall&, const BadgeCall&) = default;
};

/// A line of the host other than a pong, and when it arrived.
struct HostLine {
  std::string text;
  Clock::time_point at;
  std::optional<BadgeCall> badge;  // when it is a badge call
};

/// Lines are read as they come, on a thread of their own, so that every
/// line's time of arrival is its own and never the time a reader got to it.
class HostSession {
 public:
  HostSession(const std::string& program, const std::map<std::string, std::string>& env);
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  int pid() const { return child_.pid(); }
  void send(const std::string& line) { child_.writeLine(line); }

  /// Starts pinging; the answers' delays are kept until `takeDelays`.
  void startPinging();
  void stopPinging();

  /// The next line that is not a pong, or nothing when none came in time
  /// or the output ended.
  std::optional<HostLine> next(std::chrono::milliseconds timeout);

  /// Sends a sync and gives every line before its answer; nothing when the
  /// answer did not come in time.
  std::optional<std::vector<HostLine>> sync(const std::string& id,
                                            std::chrono::milliseconds timeout);

  /// How long each ping answered since the last call waited for its
  /// answer, in milliseconds.
  std::vector<double> takeDelays();

  /// Closes the host's input and gives its exit status; nothing when the
  /// host did not end within 30 seconds (it is then killed).
  std::optional<int> finish();
  std::string errors() { return child_.errors(); }

 private:
  void read();

  testing::ChildProcess child_;
  std::thread pinger_;
  std::thread reader_;
  std::atomic<bool> pinging_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  bool ended_ = false;
  std::deque<HostLine> lines_;
  std::deque<Clock::time_point> sent_;  // pings not yet answered, oldest first
  std::vector<double> delays_;
};

}  // namespace ov::bench
