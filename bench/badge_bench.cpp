// A badge request with the state unchanged, from 20 to 200,000 uploads,
// beside its floor: one stat() of the state file ("stat_us"), which every
// request needs to know the state is current.  The two take turns within
// each iteration, so that other work weighs on both alike.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include "support/finder_fixture.h"
#include "support/fixture.h"
#include "support/measure.h"

namespace ov::bench {
namespace {

void BM_BadgeRequest(benchmark::State& run, const char* shape) {
  auto& f = fixture<FinderFixture>(shape, *synth::Shape::named(shape), 1u);
  f.use();
  const auto url = f.selectedUrl();
  const std::string path = f.home().stateFile().string();
  const std::size_t before = f.controller().on;
  f.finder().requestBadgeIdentifier(url);
  if (f.controller().on != before + 1) run.SkipWithError("the selected file got no badge");
  struct stat st {};
  double statting = 0;
  for (auto _ : run) {
    const auto start = Clock::now();
    f.finder().requestBadgeIdentifier(url);
    const auto requested = Clock::now();
    ::stat(path.c_str(), &st);
    const auto end = Clock::now();
    benchmark::DoNotOptimize(st);
    run.SetIterationTime(seconds(requested - start));
    statting += seconds(end - requested);
  }
  run.counters["stat_us"] = benchmark::Counter(statting * 1e6, benchmark::Counter::kAvgIterations);
  run.counters["uploads"] = static_cast<double>(f.finder().state().uploads.size());
}
BENCHMARK_CAPTURE(BM_BadgeRequest, tiny, "tiny")->Apply(RepeatedQuickTimed);
BENCHMARK_CAPTURE(BM_BadgeRequest, large, "large")->Apply(RepeatedQuickTimed);

}  // namespace
}  // namespace ov::bench
