// The extension object at account sizes from 20 to 200,000 uploads: a badge
// request, and a change notification with a few folders shown.
#include <benchmark/benchmark.h>

#include "finder/finder_sync.h"
#include "platform/fake/recording_controller.h"
#include "platform/fake/recording_notifications.h"
#include "platform/service.h"
#include "state/state_json.h"
#include "support/temp_home.h"

namespace ov {
namespace {

// A state file with `count` uploads spread over folders of 20 files each.
std::string stateFile(std::int64_t count) {
  SharedState state;
  state.signedIn = true;
  for (std::int64_t i = 0; i < count; ++i) {
    state.uploads.push_back(Upload{
        "/Users/ann/Music/Album " + std::to_string(i / 20) + "/Take " + std::to_string(i) + ".wav",
        1000, 1.7e9, "/Demos/Take.wav", "https://x/s", 1.7e9, std::nullopt});
  }
  return *encodeState(state);
}

struct Harness {
  explicit Harness(std::int64_t count) : installedController(controller), installedCenter(center) {
    testing::TempHome::write(home.container() / "state.json", stateFile(count));
    finder = std::make_unique<FinderSync>();
    for (int album = 0; album < 3; ++album) {
      finder->beginObservingDirectory(
          platform::FileUrl::fromPath("/Users/ann/Music/Album " + std::to_string(album) + "/"));
    }
  }
  testing::TempHome home;
  platform::fake::RecordingController controller;
  platform::fake::RecordingNotificationCenter center;
  platform::Installed<platform::Controller> installedController;
  platform::Installed<platform::NotificationCenter> installedCenter;
  std::unique_ptr<FinderSync> finder;
};

void BM_BadgeRequest(benchmark::State& run) {
  Harness harness(run.range(0));
  const auto url = platform::FileUrl::fromPath("/Users/ann/Music/Album 0/Take 3.wav");
  for (auto _ : run) {
    harness.finder->requestBadgeIdentifier(url);
    harness.controller.calls.clear();
  }
}
BENCHMARK(BM_BadgeRequest)->Arg(20)->Arg(200000);

void BM_ChangedWithThreeFoldersShown(benchmark::State& run) {
  Harness harness(run.range(0));
  harness.finder->changed();  // the per-state indexes are built here, once
  for (auto _ : run) {
    harness.finder->changed();
    harness.controller.calls.clear();
  }
}
BENCHMARK(BM_ChangedWithThreeFoldersShown)->Arg(20)->Arg(200000);

}  // namespace
}  // namespace ov
