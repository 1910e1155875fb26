// How the suites measure on a machine shared with other work: every
// benchmark runs in several repetitions and reports their least value
// ("_min"), the one the other work disturbed least, beside mean and median.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace ov::bench {

inline double least(const std::vector<double>& values) {
  return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

/// Five repetitions, reported as aggregates with their least value.
inline void Repeated(benchmark::internal::Benchmark* b) {
  b->Repetitions(5)->ComputeStatistics("min", least)->ReportAggregatesOnly(true);
}

/// For benchmarks that time part of each iteration themselves (set-up
/// outside the timing) and take tens of milliseconds and more: one timed
/// iteration per repetition unless a benchmark asks for more.
inline void RepeatedSlow(benchmark::internal::Benchmark* b) {
  Repeated(b);
  b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

/// For benchmarks of microseconds: as many iterations as a fifth of a
/// second of wall-clock time takes, per repetition.
inline void RepeatedQuick(benchmark::internal::Benchmark* b) {
  Repeated(b);
  b->MinTime(0.2)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

/// The same for benchmarks that time part of each iteration themselves.
inline void RepeatedQuickTimed(benchmark::internal::Benchmark* b) {
  Repeated(b);
  b->MinTime(0.2)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace ov::bench
