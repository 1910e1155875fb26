/*
 * Takes a process's counters from the text files under /proc, opened afresh on each call, so calls
 * share no state. A file that cannot be opened gives an empty optional, which keeps a process that
 * has gone apart from a count of zero.
 */
#include "support/process_stats.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ov::bench {
namespace {

std::optional<long> statusKiB(int pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The field carries its colon, so a longer name with the same beginning cannot match.
    if (line.rfind(field, 0) == 0) {
      long kib = 0;
      // Extraction skips the padding and stops at the unit: "VmRSS:   1234 kB" gives 1234.
      std::istringstream(line.substr(field.size())) >> kib;
      return kib;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<long> peakMemoryKiB(int pid) { return statusKiB(pid, "VmHWM:"); }

std::optional<long> residentMemoryKiB(int pid) { return statusKiB(pid, "VmRSS:"); }

std::optional<MappedMemory> mappedMemoryKiB(int pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  MappedMemory out;
  bool any = false;
  std::string line;
  while (std::getline(rollup, line)) {
    std::istringstream fields(line);
    std::string name;
    long kib = 0;
    // Passes over the heading line, whose second word is permission letters, not a number.
    if (!(fields >> name >> kib)) continue;
    if (name == "Rss:") out.resident = kib, any = true;
    if (name == "Private_Clean:" || name == "Private_Dirty:") out.privateKiB += kib;
  }
  if (!any) return std::nullopt;
  return out;
}

std::optional<double> processCpuMs(int pid) {
  // Each thread's time on a CPU, in nanoseconds, as the scheduler counts
  // it: finer than the clock ticks of /proc/PID/stat.
  std::error_code error;
  double total = 0;
  bool any = false;
  // With the error code, a missing directory gives an empty range instead of an exception.
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream stat(task.path() / "schedstat");
    double running = 0;
    // A thread that ends after being listed fails to read and adds nothing.
    if (stat >> running) total += running, any = true;
  }
  if (!any) return std::nullopt;
  // Nanoseconds to milliseconds: 2,500,000 becomes 2.5.
  return total / 1e6;
}

std::optional<ThreadTimes> mainThreadTimes(int pid) {
  // The main thread's task id is the process id.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                     "/schedstat");
  double running = 0, waiting = 0;
  if (!(stat >> running >> waiting)) return std::nullopt;
  return ThreadTimes{running / 1e6, waiting / 1e6};
}

}  // namespace ov::bench
