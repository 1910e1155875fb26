// Loading the state file: the extension's reader (the file read, then
// parsed with the upload index built as it goes), with the first upload
// lookup, beside the floor of any reader of every field (simdjson's DOM
// parser and a walk: "walk_ms") and beside a common peer (nlohmann-json
// into the same records: "nlohmann_ms"), over the same file.  The three
// take turns within each iteration, so that the other work of a shared
// machine weighs on all of them alike.
#include <benchmark/benchmark.h>

#include "floors/json_walk.h"
#include "platform/files.h"
#include "platform/service.h"
#include "state/shared_state.h"
#include "state/state_json.h"
#include "support/bench_home.h"
#include "support/fixture.h"
#include "support/measure.h"
#include "support/state_texts.h"
#include "synth/synthetic_account.h"
#ifdef ORVALUNE_BENCH_NLOHMANN
#include "floors/nlohmann_state.h"
#endif

namespace ov::bench {
namespace {

using benchmark::Counter;

// A home whose state file is variant 0 of an account of the named shape.
struct StateFiles {
  explicit StateFiles(const std::string& shape) : account(*synth::Shape::named(shape)) {
    home.use();
    home.keep(0, stateText(account, 0));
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

// The peer's time, or nothing when it is not built or failed.
std::optional<double> nlohmannSeconds([[maybe_unused]] const std::string& path) {
#ifdef ORVALUNE_BENCH_NLOHMANN
  const auto start = Clock::now();
  auto bytes = platform::shared<platform::FileSystem>().read(path);
  auto state = bytes ? nlohmannDecode(*bytes) : std::nullopt;
  const auto end = Clock::now();
  if (state && !state->uploads.empty()) return seconds(end - start);
#endif
  return std::nullopt;
}

// What SharedState::load does, in its two steps: the file read into the
// arena, then decoded (parsed, and the upload index built on the way).
// The state before is freed first, as the worker frees it before a load.
void BM_Load(benchmark::State& run, const char* shape) {
  const StateFiles& f = files(shape);
  const std::string path = f.path();
  const auto url = f.selected();
  double reading = 0, parsing = 0, looking = 0, walking = 0, peer = 0;
  bool peerRan = true;
  for (auto _ : run) {
    const auto walkStart = Clock::now();
    const auto sum = walkJsonFile(path);
    walking += seconds(Clock::now() - walkStart);
    benchmark::DoNotOptimize(sum);

    const auto start = Clock::now();
    auto document = SharedState::readFile();
    const auto read = Clock::now();
    auto decoded = document ? decodeState(std::move(document)) : std::nullopt;
    auto state = decoded ? std::make_shared<const SharedState>(std::move(*decoded)) : nullptr;
    const auto loaded = Clock::now();
    const bool found = state && state->onOrvalune(url).has_value();
    const auto end = Clock::now();
    if (!sum || !found) {
      run.SkipWithError("the state did not load: its selected file is not on the service");
      break;
    }
    run.SetIterationTime(seconds(end - start));
    reading += seconds(read - start);
    parsing += seconds(loaded - read);
    looking += seconds(end - loaded);
    state.reset();  // freed outside the timing

    const auto nlohmann = nlohmannSeconds(path);
    peerRan = peerRan && nlohmann;
    peer += nlohmann.value_or(0);
  }
  run.counters["load_ms"] = Counter((reading + parsing) * 1e3, Counter::kAvgIterations);
  run.counters["read_ms"] = Counter(reading * 1e3, Counter::kAvgIterations);
  run.counters["parse_ms"] = Counter(parsing * 1e3, Counter::kAvgIterations);
  run.counters["first_lookup_ms"] = Counter(looking * 1e3, Counter::kAvgIterations);
  run.counters["walk_ms"] = Counter(walking * 1e3, Counter::kAvgIterations);
  if (peerRan) run.counters["nlohmann_ms"] = Counter(peer * 1e3, Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_Load, small, "small")->Apply(RepeatedSlow)->Iterations(20);
BENCHMARK_CAPTURE(BM_Load, medium, "medium")->Apply(RepeatedSlow)->Iterations(5);
BENCHMARK_CAPTURE(BM_Load, large, "large")->Apply(RepeatedSlow);

// A lookup once the index is there.
void BM_Lookup(benchmark::State& run, const char* shape) {
  const StateFiles& f = files(shape);
  const auto url = f.selected();
  const auto state = SharedState::load();
  if (!state->onOrvalune(url)) run.SkipWithError("the selected file is not on the service");
  for (auto _ : run) benchmark::DoNotOptimize(state->onOrvalune(url));
}
BENCHMARK_CAPTURE(BM_Lookup, large, "large")->Apply(RepeatedQuick);

}  // namespace
}  // namespace ov::bench
