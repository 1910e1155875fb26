// A badge request with the state unchanged, from 20 to 200,000 uploads,
// beside its floor: one stat() of the state file ("stat_us"), which every
// request needs to know the state is current.  The two take turns within
// each iteration, so that other work weighs on both alike.  And the first
// request after a change.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include "support/change.h"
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

// The first badge request after a change, for an audio file in a shown
// folder that holds no upload: whatever the new state has not prepared for
// it is made now, on the main thread.
struct FolderWithoutUploads : FinderFixture {
  explicit FolderWithoutUploads(const synth::Shape& shape) : FinderFixture(shape, 2) {
    finder().beginObservingDirectory(platform::FileUrl::fromPath(kFolder, true));
  }
  static constexpr const char* kFolder = "/home/ann/Downloads/";
};

void BM_BadgeRequestFirst(benchmark::State& run, const char* shape) {
  auto& f = fixture<FolderWithoutUploads>(shape, *synth::Shape::named(shape));
  f.use();
  const auto url =
      platform::FileUrl::fromPath(std::string(FolderWithoutUploads::kFolder) + "Demo take 3.wav");
  for (auto _ : run) {
    f.nextVariant();
    completeChange(f.finder());
    const auto start = Clock::now();
    f.finder().requestBadgeIdentifier(url);
    run.SetIterationTime(seconds(Clock::now() - start));
  }
}
BENCHMARK_CAPTURE(BM_BadgeRequestFirst, large, "large")->Apply(RepeatedSlow);

}  // namespace
}  // namespace ov::bench
