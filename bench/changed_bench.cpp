// A change notification with the account's shown folders open, where the
// state file really changes from one iteration to the next (one save of
// the companion app apart): its reload and its badge recompute apart.
#include <benchmark/benchmark.h>

#include "support/change.h"
#include "support/finder_fixture.h"
#include "support/fixture.h"
#include "support/measure.h"

namespace ov::bench {
namespace {

// The extension with every shown folder open and their files badged.
struct ShownFolders : FinderFixture {
  explicit ShownFolders(const synth::Shape& shape) : FinderFixture(shape, 2) {
    showFolders();
    completeChange(finder());
  }
};

void BM_Changed(benchmark::State& run, const char* shape) {
  auto& f = fixture<ShownFolders>(shape, *synth::Shape::named(shape));
  f.use();
  double reloading = 0, badging = 0;
  std::size_t calls = 0;
  for (auto _ : run) {
    f.nextVariant();
    const std::size_t before = f.controller().on + f.controller().off;
    const auto start = Clock::now();
    reloadState(f.finder());
    const auto reloaded = Clock::now();
    completeChange(f.finder());
    const auto end = Clock::now();
    run.SetIterationTime(seconds(end - start));
    reloading += seconds(reloaded - start);
    badging += seconds(end - reloaded);
    calls += f.controller().on + f.controller().off - before;
  }
  using benchmark::Counter;
  run.counters["reload_ms"] = Counter(reloading * 1e3, Counter::kAvgIterations);
  run.counters["badges_ms"] = Counter(badging * 1e3, Counter::kAvgIterations);
  run.counters["badge_calls"] = Counter(static_cast<double>(calls), Counter::kAvgIterations);
  run.counters["badged"] = static_cast<double>(f.finder().badged().size());
  if (f.finder().badged().empty()) run.SkipWithError("nothing is badged in the shown folders");
}
BENCHMARK_CAPTURE(BM_Changed, medium, "medium")->Apply(RepeatedSlow)->Iterations(10);
BENCHMARK_CAPTURE(BM_Changed, large, "large")->Apply(RepeatedSlow);

}  // namespace
}  // namespace ov::bench
