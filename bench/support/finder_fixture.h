// The extension object on a synthetic account, with the host's side
// replaced by a counting controller and recording fakes, and its worker by
// one the benchmark moves on step by step, so that the work of each thread
// can be timed apart.
#pragma once

#include <cstdint>
#include <memory>

#include "finder/finder_sync.h"
#include "platform/fake/manual_background.h"
#include "platform/fake/recording_notifications.h"
#include "platform/fake/recording_workspace.h"
#include "platform/service.h"
#include "support/bench_home.h"
#include "support/counting_controller.h"
#include "synth/synthetic_account.h"

namespace ov::bench {

class FinderFixture {
 public:
  /// The account's variants 0 to `variants` - 1 are kept as spare state
  /// files; variant 0 is in place when the extension object starts.
  explicit FinderFixture(const synth::Shape& shape, std::uint32_t variants = 2);
  ~FinderFixture();

  const synth::Account& account() const { return account_; }
  FinderSync& finder() { return *finder_; }
  CountingController& controller() { return controller_; }
  platform::fake::ManualBackground& background() { return background_; }
  const BenchHome& home() const { return home_; }

  /// Points HOME at this fixture's home (see BenchHome::use).
  void use() const { home_.use(); }

  /// The host shows every shown folder of the account.
  void showFolders();

  /// Puts the next variant in place of the state file (round the kept
  /// ones), so that the state file really changes.
  void nextVariant();

  /// The URL of the account's selected file, as the host gives it.
  platform::FileUrl selectedUrl() const;

 private:
  BenchHome home_;
  synth::Account account_;
  std::uint32_t variants_;
  std::uint32_t current_ = 0;
  CountingController controller_;
  platform::fake::RecordingNotificationCenter center_;
  platform::fake::RecordingWorkspace workspace_;
  platform::fake::ManualBackground background_;
  platform::Installed<platform::Controller> installedController_{controller_};
  platform::Installed<platform::NotificationCenter> installedCenter_{center_};
  platform::Installed<platform::Workspace> installedWorkspace_{workspace_};
  platform::Installed<platform::Background> installedBackground_{background_};
  std::unique_ptr<FinderSync> finder_;
};

}  // namespace ov::bench
