// A badge request with the state unchanged, from 20 to 200,000 uploads,
// beside its floor: one stat() of the state file, which every request
// needs to know the state is current.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include "support/finder_fixture.h"
#include "support/fixture.h"
#include "support/measure.h"

namespace ov::bench {
namespace {

FinderFixture& account(const char* shape) {
  auto& f = fixture<FinderFixture>(shape, *synth::Shape::named(shape), 1u);
  f.use();
  return f;
}

void BM_BadgeRequest(benchmark::State& run, const char* shape) {
  FinderFixture& f = account(shape);
  const auto url = f.selectedUrl();
  const std::size_t before = f.controller().on;
  f.finder().requestBadgeIdentifier(url);
  if (f.controller().on != before + 1) run.SkipWithError("the selected file got no badge");
  for (auto _ : run) f.finder().requestBadgeIdentifier(url);
  run.counters["uploads"] = static_cast<double>(f.finder().state().uploads.size());
}

void BM_StatStateFile(benchmark::State& run, const char* shape) {
  const std::string path = account(shape).home().stateFile().string();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) run.SkipWithError("no state file");
  for (auto _ : run) {
    ::stat(path.c_str(), &st);
    benchmark::DoNotOptimize(st);
  }
}

BENCHMARK_CAPTURE(BM_BadgeRequest, tiny, "tiny")->Apply(RepeatedQuick);
BENCHMARK_CAPTURE(BM_StatStateFile, tiny, "tiny")->Apply(RepeatedQuick);
BENCHMARK_CAPTURE(BM_BadgeRequest, large, "large")->Apply(RepeatedQuick);

}  // namespace
}  // namespace ov::bench
