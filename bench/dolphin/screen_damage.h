// When the X screen was last drawn on: DAMAGE's reports on the root window,
// which count drawing into every window on it, read and stamped as they
// arrive on a thread of their own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace ov::bench {

using Clock = std::chrono::steady_clock;

class ScreenDamage {
 public:
  /// Watches $DISPLAY; throws std::runtime_error when it cannot, or when
  /// the server has no DAMAGE.
  ScreenDamage();
  ~ScreenDamage();
  ScreenDamage(const ScreenDamage&) = delete;
  ScreenDamage& operator=(const ScreenDamage&) = delete;

  /// Waits until nothing has been drawn for `quiet`, and gives when the
  /// last drawing after `since` was (`since` itself when there was none);
  /// nothing when the screen did not settle within `timeout`.
  std::optional<Clock::time_point> settled(Clock::time_point since, Clock::duration quiet,
                                           Clock::duration timeout);

 private:
  struct X;
  void read();

  X* x_;
  std::mutex mutex_;
  std::condition_variable drawn_;
  Clock::time_point last_{};
  bool stopping_ = false;
  std::thread reader_;
};

}  // namespace ov::bench
