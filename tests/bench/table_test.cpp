// The table of figures: reading both outputs, and the ratios and goals.
#include <gtest/gtest.h>

#include "report/table.h"

namespace ov::bench {
namespace {

// Google Benchmark's output, cut to what the table reads: a run with
// repetitions (its aggregates, of which "min" counts), a run without, and
// a run that failed.
constexpr const char* kBenchmarks = R"({
  "context": {"num_cpus": 2},
  "benchmarks": [
    {"name": "BM_Load/large/iterations:1/repeats:3/manual_time_mean",
     "run_name": "BM_Load/large/iterations:1/repeats:3/manual_time", "run_type": "aggregate",
     "aggregate_name": "mean", "real_time": 150.0, "time_unit": "ms", "first_lookup_ms": 45.0},
    {"name": "BM_Load/large/iterations:1/repeats:3/manual_time_min",
     "run_name": "BM_Load/large/iterations:1/repeats:3/manual_time", "run_type": "aggregate",
     "aggregate_name": "min", "real_time": 120.0, "time_unit": "ms", "first_lookup_ms": 40.0},
    {"name": "BM_JsonWalkFloor/large", "run_name": "BM_JsonWalkFloor/large",
     "run_type": "iteration", "real_time": 80000.0, "time_unit": "us"},
    {"name": "BM_JsonWalkFloor/large", "run_name": "BM_JsonWalkFloor/large",
     "run_type": "iteration", "real_time": 60000.0, "time_unit": "us"},
    {"name": "BM_NlohmannLoad/large", "run_name": "BM_NlohmannLoad/large",
     "run_type": "iteration", "error_occurred": true, "error_message": "no",
     "real_time": 0, "time_unit": "ms"}
  ]})";

// The cycles objects are empty because only the array's length is read: three of them make
// host:cycles 3.
constexpr const char* kHost =
    R"({"file_bytes": 55000000, "peak_after_kib": 161000, "cycles": [{}, {}, {}]})";

// Both readers fill the one Results, so a table row can set a bench figure against a host one. The
// checks are EXPECT because gtest's ASSERT needs a function that returns void.
Results results() {
  Results r;
  std::string error;
  EXPECT_TRUE(r.addBenchmarks(kBenchmarks, error)) << error;
  EXPECT_TRUE(r.addHost(kHost, error)) << error;
  return r;
}

// Each key's value, or that it has none.
struct Figure {
  const char* key;
  // nullopt demands that get() finds nothing, which is not the same as finding 0.
  std::optional<double> value;
};

void expectFigures(const Results& r, const std::vector<Figure>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto value = r.get(c.key);
    // A mismatch ends this helper, not the calling test, and leaves the remaining cases unchecked.
    // Past this line both optionals agree, so testing value alone is enough before both are
    // dereferenced.
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) {
      // Times are converted to seconds, 60000 us to 0.060 for one, so doubles are compared within
      // a tolerance.
      EXPECT_NEAR(*value, *c.value, 1e-9);
    }
  }
}

// The mean comes first in the input with 150 ms and a counter of 45, so taking the first entry
// would fail on both keys. Keys leave out the run options: "/iterations:1/repeats:3/manual_time"
// is not part of them.
TEST(BenchTable, ReadsTheLeastOfARunAndItsCounters) {
  const Results r = results();
  expectFigures(r, {
      {"bench:BM_Load/large", 0.120},                 // the min aggregate, in seconds
      {"bench:BM_Load/large#first_lookup_ms", 40},    // its counter, as reported
      {"bench:BM_JsonWalkFloor/large", 0.060},        // the least iteration
      {"bench:BM_NlohmannLoad/large", std::nullopt},  // failed
      {"host:file_bytes", 55e6},
      {"host:cycles", 3},
      {"host:blocked_ms_max", std::nullopt},
  });
}

// The first text is valid JSON but an array, the second does not parse at all. The message is
// checked only after the first call, since error is not cleared in between and could still hold
// that text.
TEST(BenchTable, RefusesOtherText) {
  Results r;
  std::string error;
  EXPECT_FALSE(r.addBenchmarks("[1,2]", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(r.addHost("not json", error));
}

TEST(BenchTable, ShowsEachFigureBesideItsFloorAndGoal) {
  using Goal = Row::Goal;
  // Each quantity pairs a key with the factor that brings its value to the row's unit: seconds
  // take 1e3 to become ms, a counter already in ms takes 1, and 161000 KiB times 1024 / 1e6 is
  // 164.864 MB. A key in braces inside a label is replaced by its figure.
  const std::vector<Row> rows{
      {"load",
       "ms",
       {"bench:BM_Load/large", 1e3},
       "walk",
       Quantity{"bench:BM_JsonWalkFloor/large", 1e3},
       Goal::ratio,
       1.0},
      {"load vs peer",
       "ms",
       {"bench:BM_Load/large", 1e3},
       "peer",
       Quantity{"bench:BM_NlohmannLoad/large", 1e3},
       Goal::ratio,
       0.1},
      {"lookup",
       "ms",
       {"bench:BM_Load/large#first_lookup_ms", 1},
       "",
       std::nullopt,
       Goal::atMost,
       50},
      {"memory after {host:cycles} changes",
       "MB",
       {"host:peak_after_kib", 1024 / 1e6},
       "file",
       Quantity{"host:file_bytes", 1e-6},
       Goal::ratio,
       3},
      {"nothing", "ms", {"host:missing", 1}, "", std::nullopt},
  };
  const std::string table = markdown(results(), rows);
  const char* const lines[] = {
      "| load | 120 ms | walk: 60.0 ms | 2.00× | ≤ 1.00× | no |",
      "| load vs peer | 120 ms | peer: n/a | — | ≤ 0.100× | n/a |",
      "| lookup | 40.0 ms | — | — | ≤ 50.0 ms | yes |",
      "| memory after 3 changes | 165 MB | file: 55.0 MB | 3.00× | ≤ 3.00× | yes |",  // 2.997×,
      "| nothing | n/a | — | — | — | — |",
  };
  // Each line is searched for on its own, so the order of the rows is not checked here.
  for (const char* line : lines) EXPECT_NE(table.find(line), std::string::npos) << table;
  // The 2 stands for the heading and the delimiter line that Markdown wants under it; the last row
  // must end in a newline too.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2 + 5);  // the header and a line a row
}

// Sessions of GNOME Files, with and without the module, cut to a few
// fields.
std::string session(bool module, double menu, double first, double after) {
  return std::string(R"({"module":)") + (module ? "true" : "false") +
         R"(,"menu_1_ms":)" + std::to_string(menu) + R"(,"rss_first_menu_kib":)" +
         std::to_string(first) + R"(,"rss_cycles_kib":)" + std::to_string(after) + "}";
}

// The sessions come unsorted and with both kinds mixed. Growth with the module is 3000, 500 and
// 200, median 500; without it 0 and 200, which gives 100.
TEST(BenchTable, TakesTheMedianOfEachKindOfSession) {
  Results r;
  std::string error;
  ASSERT_TRUE(r.addNautilus({session(true, 900, 1000, 4000), session(false, 300, 900, 900),
                             session(true, 500, 1000, 1500), session(false, 200, 800, 1000),
                             session(true, 700, 1000, 1200)},
                            error))
      << error;
  expectFigures(r, {
      {"nautilus:on:menu_1_ms", 700},            // the middle of three
      {"nautilus:off:menu_1_ms", 250},           // the mean of the middle two
      {"nautilus:on:rss_growth_kib", 500},       // after less first, per session
      {"nautilus:off:rss_growth_kib", 100},
      {"nautilus:on:sessions", 3},
      {"nautilus:on:open_drawn_ms", std::nullopt},
  });
  EXPECT_FALSE(r.addNautilus({R"({"menu_1_ms": 3})"}, error));  // which kind it is, unsaid
  EXPECT_FALSE(error.empty());
}

// The goal bounds the difference, not the ratio: 316 - 300 is 16, which meets a limit of 16
// exactly and misses 15. The ratio column still shows 316 / 300.
TEST(BenchTable, AGoalOnWhatAFigureAddsToItsPeer) {
  Results r;
  std::string error;
  // With one session of each kind, the median is that session's own value.
  ASSERT_TRUE(r.addNautilus({session(true, 316, 0, 0), session(false, 300, 0, 0)}, error));
  const std::vector<Row> rows{
      {"menu", "ms", {"nautilus:on:menu_1_ms", 1}, "without", Quantity{"nautilus:off:menu_1_ms", 1},
       Row::Goal::addsAtMost, 16},
      {"menu, tighter", "ms", {"nautilus:on:menu_1_ms", 1}, "without",
       Quantity{"nautilus:off:menu_1_ms", 1}, Row::Goal::addsAtMost, 15},
  };
  const std::string table = markdown(r, rows);
  EXPECT_NE(table.find("| menu | 316 ms | without: 300 ms | 1.05× | ≤ +16.0 ms | yes |"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("| menu, tighter | 316 ms | without: 300 ms | 1.05× | ≤ +15.0 ms | no |"),
            std::string::npos)
      << table;
}

TEST(BenchTable, NamesTheBenchmarksItReadsThatAreNotRegistered) {
  const std::vector<Row> rows{
      {"load",
       "ms",
       {"bench:BM_Load/large", 1e3},
       "walk",
       Quantity{"bench:BM_Load/large#walk_ms", 1},
       Row::Goal::ratio,
       1.0},
      {"menu", "ms", {"bench:BM_MenuWarm/large", 1e3}, "", std::nullopt},
      {"host", "ms", {"host:blocked_ms_max", 1}, "", std::nullopt},
  };
  // A shared beginning is not a match: "BM_MenuWarm/large_finals" leaves "BM_MenuWarm/large"
  // missing, while "/iterations:1" after the name is accepted. The "#walk_ms" counter counts under
  // its benchmark, and the host key is not reported.
  EXPECT_EQ(missingBenchmarks(rows, {"BM_Load/large/iterations:1/repeats:5/manual_time",
                                     "BM_MenuWarm/large_finals/min_time:0.200/real_time"}),
            std::vector<std::string>{"BM_MenuWarm/large"});
  // A name registered without options matches as well as one followed by them.
  EXPECT_TRUE(missingBenchmarks(rows, {"BM_Load/large", "BM_MenuWarm/large/repeats:5"}).empty());
}

}  // namespace
}  // namespace ov::bench
