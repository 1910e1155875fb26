// Loading the state file: the extension's reader (with the first upload
// lookup, which needs the upload index), beside the floor of any reader of
// every field (simdjson's DOM parser and a walk) and beside a common peer
// (nlohmann-json into the same records), over the same file.
#include <benchmark/benchmark.h>

#include "floors/json_walk.h"
#include "platform/files.h"
#include "platform/service.h"
#include "state/shared_state.h"
#include "support/bench_home.h"
#include "support/fixture.h"
#include "support/measure.h"
#include "synth/synthetic_account.h"
#ifdef ORVALUNE_BENCH_NLOHMANN
#include "floors/nlohmann_state.h"
#endif

namespace ov::bench {
namespace {

// A home whose state file is variant 0 of an account of the named shape.
struct StateFiles {
  explicit StateFiles(const std::string& shape) : account(*synth::Shape::named(shape)) {
    home.use();
    home.keep(0, account.json(0));
    home.install(0);
  }
  BenchHome home;
  synth::Account account;
  std::string path() const { return home.stateFile().string(); }
  platform::FileUrl selected() const { return platform::FileUrl::fromPath(account.selectedFile()); }
};

StateFiles& files(const char* shape) {
  auto& f = fixture<StateFiles>(shape, std::string(shape));
  f.home.use();
  return f;
}

void BM_Load(benchmark::State& run, const char* shape) {
  const StateFiles& f = files(shape);
  const auto url = f.selected();
  double loading = 0, looking = 0;
  for (auto _ : run) {
    const auto start = Clock::now();
    auto state = SharedState::load();
    const auto loaded = Clock::now();
    const bool found = state->onOrvalune(url).has_value();
    const auto end = Clock::now();
    if (!found) {
      run.SkipWithError("the state did not load: its selected file is not on the service");
      break;
    }
    run.SetIterationTime(seconds(end - start));
    loading += seconds(loaded - start);
    looking += seconds(end - loaded);
    // The state is freed here, outside the timing.
  }
  run.counters["load_ms"] = benchmark::Counter(loading * 1e3, benchmark::Counter::kAvgIterations);
  run.counters["first_lookup_ms"] =
      benchmark::Counter(looking * 1e3, benchmark::Counter::kAvgIterations);
}

void BM_JsonWalkFloor(benchmark::State& run, const char* shape) {
  const std::string path = files(shape).path();
  for (auto _ : run) {
    const auto start = Clock::now();
    const auto sum = walkJsonFile(path);
    const auto end = Clock::now();
    if (!sum) {
      run.SkipWithError("the state file is not JSON");
      break;
    }
    benchmark::DoNotOptimize(*sum);
    run.SetIterationTime(seconds(end - start));
  }
}

#ifdef ORVALUNE_BENCH_NLOHMANN
void BM_NlohmannLoad(benchmark::State& run, const char* shape) {
  const std::string path = files(shape).path();
  for (auto _ : run) {
    const auto start = Clock::now();
    auto bytes = platform::shared<platform::FileSystem>().read(path);
    auto state = bytes ? nlohmannDecode(*bytes) : std::nullopt;
    const auto end = Clock::now();
    if (!state || state->uploads.empty()) {
      run.SkipWithError("nlohmann-json did not read the state");
      break;
    }
    run.SetIterationTime(seconds(end - start));
  }
}
#endif

// A lookup once the index is there: what the first lookup is compared with.
void BM_Lookup(benchmark::State& run, const char* shape) {
  const StateFiles& f = files(shape);
  const auto url = f.selected();
  const auto state = SharedState::load();
  if (!state->onOrvalune(url)) run.SkipWithError("the selected file is not on the service");
  for (auto _ : run) benchmark::DoNotOptimize(state->onOrvalune(url));
}

// Grouped by account, so that each account is made once.
BENCHMARK_CAPTURE(BM_Load, small, "small")->Apply(RepeatedSlow)->Iterations(50);
BENCHMARK_CAPTURE(BM_JsonWalkFloor, small, "small")->Apply(RepeatedSlow)->Iterations(50);
#ifdef ORVALUNE_BENCH_NLOHMANN
BENCHMARK_CAPTURE(BM_NlohmannLoad, small, "small")->Apply(RepeatedSlow)->Iterations(20);
#endif
BENCHMARK_CAPTURE(BM_Load, medium, "medium")->Apply(RepeatedSlow)->Iterations(20);
BENCHMARK_CAPTURE(BM_JsonWalkFloor, medium, "medium")->Apply(RepeatedSlow)->Iterations(20);
#ifdef ORVALUNE_BENCH_NLOHMANN
BENCHMARK_CAPTURE(BM_NlohmannLoad, medium, "medium")->Apply(RepeatedSlow)->Iterations(5);
#endif
BENCHMARK_CAPTURE(BM_Load, large, "large")->Apply(RepeatedSlow);
BENCHMARK_CAPTURE(BM_JsonWalkFloor, large, "large")->Apply(RepeatedSlow);
#ifdef ORVALUNE_BENCH_NLOHMANN
BENCHMARK_CAPTURE(BM_NlohmannLoad, large, "large")->Apply(RepeatedSlow);
#endif
BENCHMARK_CAPTURE(BM_Lookup, large, "large")->Apply(RepeatedQuick);

}  // namespace
}  // namespace ov::bench
