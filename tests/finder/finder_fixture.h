// An extension object on fakes: a recording controller, notification
// center and workspace, a clock the test sets, a bundle folder of its own and
// a throwaway home for the container.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "finder/finder_sync.h"
#include "platform/fake/failing_files.h"
#include "platform/fake/immediate_background.h"
#include "platform/fake/folder_bundle.h"
#include "platform/fake/manual_clock.h"
#include "platform/fake/memory_process_lists.h"
#include "platform/fake/recording_controller.h"
#include "platform/fake/recording_notifications.h"
#include "platform/fake/recording_workspace.h"
#include "platform/service.h"
#include "support/temp_home.h"

namespace ov::testing {

class FinderFixture : public ::testing::Test {
 protected:
  FinderFixture()
      : // At the system's time: the state files that tests write are
        // stamped by it, and a load vouches for what it read by comparing
        // the two.
        clock(platform::platformDefault<platform::Clock>().now()),
        bundle_((home.path() / "bundle").string(), {"en"}),
        installedController_(controller),
        installedCenter_(center),
        installedWorkspace_(workspace),
        installedClock_(clock),
        installedFiles_(files),
        installedLists_(lists),
        installedBundle_(bundle_),
        installedBackground_(background_) {
    TempHome::write(home.path() / "bundle/Badge.png", "png");
    TempHome::write(home.path() / "bundle/MenuTile.png", "png");
    TempHome::write(home.path() / "bundle/en.lproj/Localizable.strings", "");
    TempHome::write(home.path() / "bundle/de.lproj/Localizable.strings",
                    "\"On orvalune\" = \"Auf orvalune\";");
  }

  /// Writes state.json with the given modification time (seconds, nanos).
  void writeState(const std::string& json, std::int64_t seconds = 1'700'000'000, long nanos = 0) {
    const auto file = TempHome::write(home.container() / "state.json", json);
    timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  }

  /// A signed-in state whose uploads are the given local files.
  static std::string stateWithUploads(const std::vector<std::string>& files,
                                      const std::string& extra = "") {
    std::string uploads;
    for (const auto& file : files) {
      if (!uploads.empty()) uploads += ",";
      uploads += R"({"file":")" + file + R"(","size":1,"mtime":1,"path":"/p","link":"l","at":1})";
    }
    return R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"busy":[],"uploads":[)" +
           uploads + "]" + extra + "}";
  }

  std::unique_ptr<FinderSync> start() {
    auto finder = std::make_unique<FinderSync>();
    controller.calls.clear();
    center.posted.clear();
    return finder;
  }

  /// How often state.json was read.
  int stateReads() const {
    return static_cast<int>(
        std::count_if(files.reads.begin(), files.reads.end(),
                      [](const auto& p) { return p.ends_with("/state.json"); }));
  }

  static platform::FileUrl url(const std::string& text) {
    auto parsed = platform::FileUrl::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(platform::FileUrl::fromPath("/"));
  }

  /// The worker, with the delayed steps the object left for the main loop.
  platform::fake::ImmediateBackground& background() { return background_; }

  TempHome home;
  platform::fake::RecordingController controller;
  platform::fake::RecordingNotificationCenter center;
  platform::fake::RecordingWorkspace workspace;
  platform::fake::ManualClock clock;
  platform::fake::FailingFileSystem files;
  // The lists of shown folders of the objects of a test, as if each were a
  // process of its own.
  platform::fake::MemoryProcessLists lists;

 private:
  platform::fake::FolderMainBundle bundle_;
  platform::Installed<platform::Controller> installedController_;
  platform::Installed<platform::NotificationCenter> installedCenter_;
  platform::Installed<platform::Workspace> installedWorkspace_;
  platform::Installed<platform::Clock> installedClock_;
  platform::Installed<platform::FileSystem> installedFiles_;
  platform::Installed<platform::ProcessLists> installedLists_;
  platform::Installed<platform::MainBundle> installedBundle_;
  // Loads run to their end inside the call that starts them; tests of the
  // order of calls around a load in flight install a manual one on top.
  platform::fake::ImmediateBackground background_;
  platform::Installed<platform::Background> installedBackground_;
};

}  // namespace ov::testing
