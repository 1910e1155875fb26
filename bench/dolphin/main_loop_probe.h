// How long a program's main loop takes to answer: a D-Bus method that the
// program handles on its main thread, called about every millisecond from a
// thread of the probe's own.  The longest wait for an answer is the longest
// time the main loop was busy (or, on a loaded machine, waited for a CPU).
#pragma once

#include <atomic>
#include <string>
#include <thread>

typedef struct _GDBusConnection GDBusConnection;

namespace ov::bench {

class MainLoopProbe {
 public:
  /// The method `method` of `interface` at `path` of `service`, on the
  /// session bus; it takes no argument.
  MainLoopProbe(std::string service, std::string path, std::string interface, std::string method);
  ~MainLoopProbe();
  MainLoopProbe(const MainLoopProbe&) = delete;
  MainLoopProbe& operator=(const MainLoopProbe&) = delete;

  /// One call: whether the program answered.
  bool answers() const;
  /// Starts pinging.
  void start();
  /// Stops, and gives the longest wait for an answer since `start`, in ms.
  double stop();

 private:
  void ping();

  std::string service_, path_, interface_, method_;
  GDBusConnection* bus_ = nullptr;
  std::atomic<bool> pinging_{false};
  std::atomic<double> longest_{0};
  std::thread thread_;
};

}  // namespace ov::bench
