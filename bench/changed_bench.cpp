// A change notification with the account's shown folders open, where the
// state file really changes from one iteration to the next (one save of
// the companion app apart).  The time to completion, and apart: the work
// on the worker (read, parse, index, the new badge set), the main thread's
// part (hand the load over, swap the state in, send the badge difference),
// the badge recompute alone, and the menus' data the worker builds
// afterwards; each beside the floor of reading the new file at all
// ("walk_ms", as BM_Load takes it), measured just before the change.
#include <benchmark/benchmark.h>

#include "finder/badge_set.h"
#include "floors/json_walk.h"
#include "support/change.h"
#include "support/finder_fixture.h"
#include "support/fixture.h"
#include "support/measure.h"

namespace ov::bench {
namespace {

using benchmark::Counter;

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
  auto& background = f.background();
  const std::vector<platform::FileUrl> shown(f.finder().watched().begin(),
                                             f.finder().watched().end());
  double onWorker = 0, onMain = 0, badgeSets = 0, menuData = 0, walking = 0;
  const std::string file = f.home().stateFile().string();
  // The set before last, whose memory the next set reuses, as the
  // extension's own does.
  BadgeSet spare;
  std::size_t calls = 0;
  for (auto _ : run) {
    f.nextVariant();
    // The floor of reading the new file, just before the change reads it.
    const auto walkStart = Clock::now();
    benchmark::DoNotOptimize(walkJsonFile(file));
    walking += seconds(Clock::now() - walkStart);
    // The badge set as it was, for the recompute measured apart below.
    BadgeSet badged;
    f.finder().badged().forEach(
        [&](std::string_view path, std::size_t hash) { badged.insert(path, hash); });
    const std::size_t before = f.controller().on + f.controller().off;
    const auto start = Clock::now();
    f.finder().changed();
    const auto handed = Clock::now();
    const bool worked = background.runWork();
    const auto loaded = Clock::now();
    background.deliver();
    const auto end = Clock::now();
    if (!worked || f.finder().loading()) {
      run.SkipWithError("the change did not load the state on the worker");
      break;
    }
    run.SetIterationTime(seconds(end - start));
    onMain += seconds(handed - start) + seconds(end - loaded);
    onWorker += seconds(loaded - handed);
    const std::size_t sent = f.controller().on + f.controller().off - before;
    calls += sent;

    const auto menusStart = Clock::now();
    background.finish();
    menuData += seconds(Clock::now() - menusStart);
    // The badge recompute alone, on the new state with what it needs
    // prepared: the new set, its difference from the old, the URLs of that.
    const auto setStart = Clock::now();
    auto change = badgeChange(f.finder().state(), shown, badged, std::move(spare));
    badgeSets += seconds(Clock::now() - setStart);
    if (change.next.size() != f.finder().badged().size() ||
        change.on.size() + change.off.size() != sent) {
      run.SkipWithError("the badge recompute differs from the change's");
    }
    spare = std::move(change.next);
  }
  run.counters["worker_ms"] = Counter(onWorker * 1e3, Counter::kAvgIterations);
  run.counters["main_ms"] = Counter(onMain * 1e3, Counter::kAvgIterations);
  run.counters["badge_set_ms"] = Counter(badgeSets * 1e3, Counter::kAvgIterations);
  run.counters["menu_data_ms"] = Counter(menuData * 1e3, Counter::kAvgIterations);
  run.counters["walk_ms"] = Counter(walking * 1e3, Counter::kAvgIterations);
  run.counters["badge_calls"] = Counter(static_cast<double>(calls), Counter::kAvgIterations);
  run.counters["badged"] = static_cast<double>(f.finder().badged().size());
  if (f.finder().badged().empty()) run.SkipWithError("nothing is badged in the shown folders");
}
BENCHMARK_CAPTURE(BM_Changed, medium, "medium")->Apply(RepeatedSlow)->Iterations(10);
BENCHMARK_CAPTURE(BM_Changed, large, "large")->Apply(RepeatedSlow);

}  // namespace
}  // namespace ov::bench
