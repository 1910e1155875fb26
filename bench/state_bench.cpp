// The shared state at account sizes from 20 to 200,000 uploads: decoding
// the file, the first badge lookup (which builds the index) and later ones.
#include <benchmark/benchmark.h>

#include "platform/file_url.h"
#include "state/shared_state.h"
#include "state/state_json.h"

namespace ov {
namespace {

// Every field follows from the index, so two accounts of one size are alike. Twenty takes share an
// album: upload 45 is "Album 2/Take 45.wav". Upload 3 has the path that both lookup benchmarks ask
// for, so an account needs at least four uploads to hold it.
SharedState account(std::int64_t uploads) {
  SharedState state;
  state.signedIn = true;
  for (std::int64_t i = 0; i < uploads; ++i) {
    const std::string name =
        "/Users/ann/Music/Album " + std::to_string(i / 20) + "/Take " + std::to_string(i) + ".wav";
    state.uploads.push_back(Upload{name, 1000 + i, 1.7e9 + static_cast<double>(i),
                                   "/Demos/Take " + std::to_string(i) + ".wav",
                                   "https://orvalune.example/s/" + std::to_string(i), 1.7e9,
                                   i % 7 == 0 ? std::optional<bool>(true) : std::nullopt});
    // Every fourth upload is also a song under the same remote path: 20 uploads give 5 songs, from
    // takes 0, 4, 8, 12 and 16.
    if (i % 4 == 0) {
      state.songs.push_back(Song{"/Demos/Take " + std::to_string(i) + ".wav",
                                 "Take " + std::to_string(i) + ".wav", 1.7e9, std::nullopt,
                                 std::nullopt, std::nullopt, std::nullopt});
    }
  }
  return state;
}

void BM_DecodeState(benchmark::State& run) {
  // Encoded once before the loop, so that only decoding is timed.
  const std::string text = *encodeState(account(run.range(0)));
  for (auto _ : run) benchmark::DoNotOptimize(decodeState(text));
  // Total bytes over all iterations, which gives a throughput that can be compared between account
  // sizes.
  run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * text.size()));
}
BENCHMARK(BM_DecodeState)->Arg(20)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_BadgeLookup(benchmark::State& run) {
  const SharedState state = account(run.range(0));
  const auto url = platform::FileUrl::fromPath("/Users/ann/Music/Album 0/Take 3.wav");
  state.onOrvalune(url);  // the index is built once per state
  for (auto _ : run) benchmark::DoNotOptimize(state.onOrvalune(url));
}
BENCHMARK(BM_BadgeLookup)->Arg(20)->Arg(200000);

void BM_BuildUploadIndex(benchmark::State& run) {
  const SharedState source = account(run.range(0));
  const auto url = platform::FileUrl::fromPath("/Users/ann/Music/Album 0/Take 3.wav");
  for (auto _ : run) {
    run.PauseTiming();
    // The source is never looked up itself, so it has no index to hand to the copy. Copying a
    // large account takes time of its own and stays outside the timing.
    SharedState state(source);
    run.ResumeTiming();
    benchmark::DoNotOptimize(state.onOrvalune(url));
  }
}
BENCHMARK(BM_BuildUploadIndex)->Arg(20)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ov
