// The tables of the figures: each measured value beside its floor or peer
// from the same run, their ratio, the goal and whether it is met.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/results.h"

namespace ov::bench {

/// A figure of the results in a row's unit: the value under `key` times
/// `scale`.
struct Quantity {
  std::string_view key;
  double scale = 1;
};

struct Row {
  /// A ratio to the floor, a value, or a value's excess over the floor.
  enum class Goal { none, ratio, atMost, addsAtMost };

  /// What is measured; "{KEY}" in it stands for the whole number under KEY.
  std::string_view figure;
  std::string_view unit;
  Quantity value;
  std::string_view floorName;  // what the floor or peer is
  std::optional<Quantity> floor;
  Goal goal = Goal::none;
  double limit = 0;  // the ratio, or the value in `unit`, not to exceed
};

/// The rows of the table, in the order of the issue.
const std::vector<Row>& tableRows();
/// The rows of GNOME Files measured with and without the module.
const std::vector<Row>& nautilusRows();
/// Nemo's or Caja's sessions: the rows that GNOME Files' begin with, read from
/// the same keys.
const std::vector<Row>& gtk3FileManagerRows();

/// The benchmarks the rows read that are not among `registered` (names as
/// ov_bench --benchmark_list_tests gives them).
std::vector<std::string> missingBenchmarks(const std::vector<Row>& rows,
                                           const std::vector<std::string>& registered);

/// The table in Markdown.  A figure the results lack reads "n/a", and its
/// goal as not known.
std::string markdown(const Results& results, const std::vector<Row>& rows);

}  // namespace ov::bench
