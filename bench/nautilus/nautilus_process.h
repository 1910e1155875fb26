// Nautilus started as a child with its output read line by line: each of
// the module's debug lines with the moment GLib stamped it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ov::bench {

using Clock = std::chrono::steady_clock;

/// One line of Nautilus's output.  For a debug line of the module
/// ("orvalune-DEBUG: 03:32:01.123: badge: ..."), `message` is what follows
/// the time stamp and `stamped` that time on this process's clock (to the
/// millisecond, as GLib writes it); for any other line, the whole line and
/// nothing.
struct NautilusLine {
  std::string message;
  bool module = false;
  Clock::time_point arrived;
  Clock::time_point stamped;
};

class NautilusProcess {
 public:
  /// Starts `argv` with this process's environment plus `env`, its
  /// output also copied to `log`.  Throws std::runtime_error when it
  /// cannot start.
  NautilusProcess(const std::vector<std::string>& argv,
                  const std::map<std::string, std::string>& env, const std::string& log);
  /// Ends it: a polite signal, then a hard one after ten seconds.
  ~NautilusProcess();
  NautilusProcess(const NautilusProcess&) = delete;
  NautilusProcess& operator=(const NautilusProcess&) = delete;

  int pid() const { return pid_; }
  Clock::time_point started() const { return started_; }
  bool running();

  /// The number of lines so far: a mark for `since` and `waitFor`.
  std::size_t mark() const;
  std::vector<NautilusLine> since(std::size_t mark) const;
  /// The first line from `mark` on that `match` accepts, waiting up to
  /// `timeout` for it.
  std::optional<NautilusLine> waitFor(std::size_t mark,
                                      const std::function<bool(const NautilusLine&)>& match,
                                      Clock::duration timeout) const;

 private:
  void read(int fd);

  int pid_ = -1;
  Clock::time_point started_;
  std::FILE* log_ = nullptr;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<NautilusLine> lines_;
  int stop_[2] = {-1, -1};  // written to end the reader
  std::thread reader_;
};

}  // namespace ov::bench
