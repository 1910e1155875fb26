// The context menu for one selected file that is on the service: warm (the
// state's derived data made) and the first one after a new state, at
// 5,000 folders / 50,000 songs and 20,000 / 200,000, each also with many
// final folders and with thousands of songs sharing the file's base name.
#include <benchmark/benchmark.h>

#include "menu/song_matching.h"
#include "support/change.h"
#include "support/finder_fixture.h"
#include "support/fixture.h"
#include "support/measure.h"

namespace ov::bench {
namespace {

// The selected file's folder is shown, as the window it was selected in
// shows it: a change then reads the new state and its badges there, and the
// menu comes after.
struct SelectionShown : FinderFixture {
  explicit SelectionShown(const synth::Shape& shape) : FinderFixture(shape, 2) {
    finder().beginObservingDirectory(selectedUrl().deletingLastPathComponent());
  }
};

FinderFixture& account(const char* shape) {
  auto& f = fixture<SelectionShown>(shape, *synth::Shape::named(shape));
  f.use();
  return f;
}

// The menu the host asks for: the selected items' (kind 0).
bool opened(FinderSync& finder) {
  auto menu = finder.menu(0);
  return menu && !menu->items.empty();
}

void BM_MenuWarm(benchmark::State& run, const char* shape) {
  FinderSync& finder = account(shape).finder();
  if (!opened(finder)) run.SkipWithError("no menu for the selected file");
  for (auto _ : run) benchmark::DoNotOptimize(finder.menu(0));
  run.counters["asks"] = static_cast<double>(finder.targets().size());
}

void BM_MenuFirst(benchmark::State& run, const char* shape) {
  FinderFixture& f = account(shape);
  for (auto _ : run) {
    f.nextVariant();
    completeChange(f.finder());
    const auto start = Clock::now();
    const bool ok = opened(f.finder());
    const auto end = Clock::now();
    if (!ok) {
      run.SkipWithError("no menu for the selected file");
      break;
    }
    run.SetIterationTime(seconds(end - start));
  }
}

#define OV_MENU(shape, name)                                         \
  BENCHMARK_CAPTURE(BM_MenuWarm, shape, name)->Apply(RepeatedQuick); \
  BENCHMARK_CAPTURE(BM_MenuFirst, shape, name)->Apply(RepeatedSlow)

OV_MENU(large, "large");
OV_MENU(large_finals, "large-finals");
OV_MENU(large_samebase, "large-samebase");
OV_MENU(xlarge, "xlarge");
OV_MENU(xlarge_finals, "xlarge-finals");
OV_MENU(xlarge_samebase, "xlarge-samebase");

void BM_BaseName(benchmark::State& run) {
  for (auto _ : run) benchmark::DoNotOptimize(OV::base("My_Song - v2 (3).WAV"));
}
BENCHMARK(BM_BaseName);

}  // namespace
}  // namespace ov::bench
