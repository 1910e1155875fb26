// The context menu at account sizes from 20 to 20,000 folders with 200,000
// songs: a menu once the state's caches are filled, the first menu of a
// freshly loaded state (which fills them), and one base name.
#include <benchmark/benchmark.h>

#include "menu/menus.h"
#include "menu/song_matching.h"

namespace ov {
namespace {

constexpr std::int64_t kSongs = 200'000;
const char* const kFile = "/Users/ann/Music/Take 7 (2).wav";

// Folders two levels deep, twenty to an album; songs spread over them, a
// handful of which match the selected file.
SharedState account(std::int64_t folders) {
  SharedState state;
  state.signedIn = true;
  state.finals = std::vector<Text>{"/Album 3"};
  for (std::int64_t i = 0; i < folders; ++i) {
    const std::string album = "/Album " + std::to_string(i / 20);
    state.folders.push_back(i % 20 == 0 ? album : album + "/Take " + std::to_string(i % 20));
  }
  state.songs.reserve(kSongs);
  for (std::int64_t i = 0; i < kSongs; ++i) {
    const std::string name = "Take " + std::to_string(i % 50'000) + (i % 3 ? " v2" : "") + ".wav";
    state.songs.push_back(Song{"/Album " + std::to_string(i % 1000) + "/" + name, name,
                               static_cast<double>(i), std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt});
  }
  state.uploads.push_back(Upload{kFile, 1, 0, "/Album 1/Take 7.wav", "https://l/1", 0, {}});
  return state;
}

const std::vector<platform::FileUrl>& selection() {
  static const std::vector<platform::FileUrl> urls{platform::FileUrl::fromPath(kFile)};
  return urls;
}

void BM_Menu(benchmark::State& run) {
  const SharedState state = account(run.range(0));
  Menus::build(selection(), state, nullptr, "run:");  // fills the caches
  for (auto _ : run) benchmark::DoNotOptimize(Menus::build(selection(), state, nullptr, "run:"));
}
BENCHMARK(BM_Menu)->Arg(20)->Arg(20'000)->Unit(benchmark::kMicrosecond);

void BM_FirstMenuOfAState(benchmark::State& run) {
  const SharedState source = account(run.range(0));
  std::optional<SharedState> state;
  for (auto _ : run) {
    run.PauseTiming();
    state.reset();  // the last copy and its caches go outside the timing
    state.emplace(source);
    run.ResumeTiming();
    benchmark::DoNotOptimize(Menus::build(selection(), *state, nullptr, "run:"));
  }
}
BENCHMARK(BM_FirstMenuOfAState)->Arg(20)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_BaseName(benchmark::State& run) {
  for (auto _ : run) benchmark::DoNotOptimize(OV::base("My_Song - v2 (3).WAV"));
}
BENCHMARK(BM_BaseName);

}  // namespace
}  // namespace ov
