// What the kernel counts for a process that a benchmark drives: its memory
// and its main thread's time.
#pragma once

#include <optional>

namespace ov::bench {

/// The peak resident memory of a process (VmHWM), in kibibytes.
std::optional<long> peakMemoryKiB(int pid);
/// The resident memory of a process now (VmRSS), in kibibytes.
std::optional<long> residentMemoryKiB(int pid);

/// The memory of a process now as its mappings count it (smaps_rollup):
/// resident, and private to it (Private_Clean and Private_Dirty), in
/// kibibytes.
struct MappedMemory {
  long resident = 0;
  long privateKiB = 0;
};
std::optional<MappedMemory> mappedMemoryKiB(int pid);

/// The time on a CPU of every thread of a process that is alive, so far,
/// in milliseconds.
std::optional<double> processCpuMs(int pid);

/// What the scheduler counted for a process's main thread so far: time on
/// a CPU, and time ready to run but waiting for one, in milliseconds.
struct ThreadTimes {
  double running = 0;
  double waiting = 0;
};
std::optional<ThreadTimes> mainThreadTimes(int pid);

}  // namespace ov::bench
