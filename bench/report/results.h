// The figures of one run of the suites and of the end-to-end measurement,
// by name, read from their JSON output.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::bench {

/// A benchmark's name without the settings Google Benchmark appends:
/// "BM_Load/large/iterations:1/repeats:5/manual_time" is "BM_Load/large".
std::string runName(std::string_view name);

/// Figures by key: "bench:RUN" is a benchmark's time in seconds (the least
/// of its repetitions when it has them), "bench:RUN#COUNTER" one of its
/// counters as it reported it, "host:FIELD" a number of the end-to-end
/// measurement.  RUN is the benchmark's name without the settings that
/// follow it ("BM_Load/large").
class Results {
 public:
  /// Adds the benchmarks of Google Benchmark's JSON output; false, with the
  /// reason in `error`, when the text is not that.
  bool addBenchmarks(std::string_view json, std::string& error);
  /// Adds the numbers at the top level of ov_bench_host's output.
  bool addHost(std::string_view json, std::string& error);

  /// Adds the figures of GNOME Files sessions (ov_bench_nautilus's output,
  /// one session each): "nautilus:on:FIELD" and "nautilus:off:FIELD" are
  /// the medians over the sessions with and without the module, and
  /// "nautilus:on:sessions" how many there were.
  bool addNautilus(const std::vector<std::string>& sessions, std::string& error);

  std::optional<double> get(const std::string& key) const;

 private:
  std::map<std::string, double> values_;
};

}  // namespace ov::bench
