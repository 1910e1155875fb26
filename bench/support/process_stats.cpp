/*
 * Reads a process's memory and main thread times from Linux's /proc. A process that has gone, or a
 * field that is not there, gives no value rather than zero.
 */
#include "support/process_stats.h"

#include <fstream>
#include <sstream>
#include <string>

namespace ov::bench {
namespace {

std::optional<long> statusKiB(int pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The field is passed with its colon and must start the line, so a longer name cannot match.
    if (line.rfind(field, 0) == 0) {
      long kib = 0;
      // Extraction skips the padding and stops before the unit.
      std::istringstream(line.substr(field.size())) >> kib;
      return kib;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<long> peakMemoryKiB(int pid) { return statusKiB(pid, "VmHWM:"); }

std::optional<long> residentMemoryKiB(int pid) { return statusKiB(pid, "VmRSS:"); }

std::optional<ThreadTimes> mainThreadTimes(int pid) {
  // The main thread's task id is the process id.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                     "/schedstat");
  double running = 0, waiting = 0;
  if (!(stat >> running >> waiting)) return std::nullopt;
  // The kernel counts nanoseconds: 2,500,000 becomes 2.5 ms.
  return ThreadTimes{running / 1e6, waiting / 1e6};
}

}  // namespace ov::bench
