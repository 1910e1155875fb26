// A folder shown and no longer shown, with the lists of other live
// processes of the file manager beside this one's, against the floor: the
// `tell` of a process alone as it was before other processes counted, the
// JSON of its own folders written atomically to looking.json
// ("alone_tell_us").  The two take turns within each iteration, so that
// the disk's flushes weigh on both alike.
//
// The other processes are keepers of this one: each holds its list's lock
// through an open file description of its own, so to the kernel, and to the
// reading of their lists, they are what separate processes would be.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "finder/finder_sync.h"
#include "platform/fake/immediate_background.h"
#include "platform/fake/recording_notifications.h"
#include "platform/fake/recording_workspace.h"
#include "platform/files.h"
#include "platform/json_writer.h"
#include "platform/process_lists.h"
#include "platform/service.h"
#include "platform/text.h"
#include "state/ov.h"
#include "support/bench_home.h"
#include "support/counting_controller.h"
#include "support/fixture.h"
#include "support/measure.h"

namespace ov::bench {
namespace {

constexpr int kFoldersEach = 5;

std::string folder(int n) {
  return "/home/ann/Music/Albums/Night Drive " + std::to_string(n) + "/Mixes";
}

struct Shown {
  explicit Shown(int others) {
    home.use();
    // Each shows five folders, its neighbour's last among them.
    auto& lists = platform::platformDefault<platform::ProcessLists>();
    for (int i = 0; i < others; ++i) {
      auto list = lists.join(OV::lookingLists());
      std::vector<std::string> entries;
      for (int f = 0; f < kFoldersEach; ++f) entries.push_back(folder(i * (kFoldersEach - 1) + f));
      if (!list || list->publish(entries, [](const auto&) {}) != platform::Turn::done) return;
      keepers.push_back(std::move(list));
    }
    finder = std::make_unique<FinderSync>();
    for (int f = 0; f < kFoldersEach; ++f) {
      finder->beginObservingDirectory(platform::FileUrl::fromPath(folder(1000 + f), true));
    }
  }

  BenchHome home;
  CountingController controller;
  platform::fake::RecordingNotificationCenter center;
  platform::fake::RecordingWorkspace workspace;
  platform::fake::ImmediateBackground background;
  platform::Installed<platform::Controller> installedController{controller};
  platform::Installed<platform::NotificationCenter> installedCenter{center};
  platform::Installed<platform::Workspace> installedWorkspace{workspace};
  platform::Installed<platform::Background> installedBackground{background};
  std::vector<std::unique_ptr<platform::ProcessList>> keepers;
  std::unique_ptr<FinderSync> finder;
};

// What `tell` did when a process's own folders were the whole list.
bool tellAlone(const FinderSync& finder) {
  std::vector<std::pair<std::string, std::string>> paths;
  paths.reserve(finder.watched().size());
  for (const auto& url : finder.watched()) {
    std::string path = url.path();
    if (!platform::text::isUtf8(path)) continue;
    paths.emplace_back(platform::text::nfc(path), std::move(path));
  }
  std::sort(paths.begin(), paths.end());
  platform::json::Writer writer(/*escapeSlash=*/true);
  writer.beginArray();
  for (const auto& entry : paths) writer.string(entry.second);
  writer.endArray();
  return writer.ok() &&
         platform::shared<platform::FileSystem>().writeAtomically(OV::looking(), writer.text());
}

void BM_Looking(benchmark::State& run, int others) {
  auto& s = fixture<Shown>("others" + std::to_string(others), others);
  s.home.use();
  if (!s.finder || static_cast<int>(s.keepers.size()) != others) {
    run.SkipWithError("cannot keep the other processes' lists");
    return;
  }
  const auto shown = platform::FileUrl::fromPath("/home/ann/Demos/Take 3", true);
  double alone = 0;
  for (auto _ : run) {
    const auto start = Clock::now();
    s.finder->beginObservingDirectory(shown);
    const auto begun = Clock::now();
    const bool first = tellAlone(*s.finder);
    const auto floorBetween = Clock::now();
    s.finder->endObservingDirectory(shown);
    const auto ended = Clock::now();
    const bool second = tellAlone(*s.finder);
    const auto end = Clock::now();
    if (!first || !second) {
      run.SkipWithError("cannot write looking.json");
      break;
    }
    // One begin or end: the mean of the two, and the same of the floor.
    run.SetIterationTime(seconds((begun - start) + (ended - floorBetween)) / 2);
    alone += seconds((floorBetween - begun) + (end - ended)) / 2;
  }
  // The lists were all read: every other process's folders and this one's.
  s.finder->tell();
  const auto listed = platform::shared<platform::FileSystem>().read(OV::looking());
  if (!listed || (others > 0 && listed->find("Night Drive 0") == std::string::npos)) {
    run.SkipWithError("looking.json lacks the other processes' folders");
  }
  run.counters["alone_tell_us"] =
      benchmark::Counter(alone * 1e6, benchmark::Counter::kAvgIterations);
  s.center.posted.clear();
}
BENCHMARK_CAPTURE(BM_Looking, alone, 0)->Apply(RepeatedQuickTimed);
BENCHMARK_CAPTURE(BM_Looking, others20, 20)->Apply(RepeatedQuickTimed);

}  // namespace
}  // namespace ov::bench
