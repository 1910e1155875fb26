// The menus' data of a freshly loaded state (folder tree, songs by base
// name, busy files, the upload submenu), built as the worker builds it after
// each save of the companion app, beside the floor of reading the same file
// at all ("walk_ms").  Each iteration puts the next save's file in place and
// loads it outside the timing, since the data is built once per state.
#include <benchmark/benchmark.h>

#include "floors/json_walk.h"
#include "menu/menus.h"
#include "state/shared_state.h"
#include "support/bench_home.h"
#include "support/fixture.h"
#include "support/measure.h"
#include "support/state_texts.h"
#include "synth/synthetic_account.h"

namespace ov::bench {
namespace {

using benchmark::Counter;

constexpr std::uint32_t kVariants = 2;

struct MenuDataHome {
  explicit MenuDataHome(const std::string& shape) : account(*synth::Shape::named(shape)) {
    home.use();
    for (std::uint32_t variant = 0; variant < kVariants; ++variant) {
      home.keep(variant, stateText(account, variant));
    }
    home.install(0);
  }
  BenchHome home;
  synth::Account account;
  std::uint32_t current = 0;
};

void BM_MenuData(benchmark::State& run, const char* shape) {
  auto& f = fixture<MenuDataHome>(shape, std::string(shape));
  f.home.use();
  const std::string file = f.home.stateFile().string();
  const int target = 0;
  double walking = 0;
  for (auto _ : run) {
    f.current = (f.current + 1) % kVariants;
    f.home.install(f.current);
    auto state = SharedState::load();
    if (state->songs.empty()) {
      run.SkipWithError("the state did not load");
      break;
    }
    const auto walkStart = Clock::now();
    benchmark::DoNotOptimize(walkJsonFile(file));
    walking += seconds(Clock::now() - walkStart);
    const auto start = Clock::now();
    Menus::prepare(*state, &target, std::string("run:"));
    run.SetIterationTime(seconds(Clock::now() - start));
  }
  run.counters["walk_ms"] = Counter(walking * 1e3, Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_MenuData, large, "large")->Apply(RepeatedSlow);

}  // namespace
}  // namespace ov::bench
