// Asks for selections from one file to many thousands: writing the URL and
// reading it back.
#include <benchmark/benchmark.h>

#include "asks/ask.h"

namespace ov {
namespace {

// Twenty files share an album folder: file 45 is "Album 2/Take #45 (a+b & c).wav". The ü, the
// spaces, #, + and & are characters that a URL cannot hold as they are or gives a meaning of its
// own.
Ask selection(std::int64_t files) {
  std::vector<std::string> paths;
  for (std::int64_t i = 0; i < files; ++i) {
    paths.push_back("/Users/ann/M\u00fcsic/Album " + std::to_string(i / 20) + "/Take #" +
                    std::to_string(i) + " (a+b & c).wav");
  }
  return Ask::upload(std::move(paths), "/Demos/Live 2024");
}

void BM_AskUrl(benchmark::State& run) {
  const Ask ask = selection(run.range(0));
  std::size_t bytes = 0;
  for (auto _ : run) {
    const std::string url = ask.url();
    bytes += url.size();
    benchmark::DoNotOptimize(url);
  }
  // The rate needs the whole run's bytes, hence the sum over the iterations.
  run.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_AskUrl)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_AskRead(benchmark::State& run) {
  // Made once before the loop, so that writing the URL stays out of the reading time.
  const std::string url = selection(run.range(0)).url();
  for (auto _ : run) benchmark::DoNotOptimize(Ask::read(url));
  run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * url.size()));
}
BENCHMARK(BM_AskRead)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ov
