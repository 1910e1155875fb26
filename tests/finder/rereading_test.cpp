// What a change notification reads when a call has already loaded the file
// it announces: nothing, unless the file may have changed since.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "finder/finder_fixture.h"
#include "platform/clock.h"
#include "platform/fake/manual_background.h"

namespace ov {
namespace {

using Needs = FinderSync::Needs;

class Rereading : public testing::FinderFixture {
 protected:
  Rereading() : installed_(background) {}

  std::string stateFile() const { return (home.container() / "state.json").string(); }

  /// Replaces state.json by a new file renamed over it, as the companion
  /// saves.
  void replaceState(const std::string& json, std::int64_t seconds) {
    const auto next = home.container() / "state.json.next";
    testing::TempHome::write(next, json);
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, next.c_str(), times, 0);
    ASSERT_EQ(std::rename(next.c_str(), stateFile().c_str()), 0);
  }

  /// Waits until the system's clock is well past the state file's last
  /// change, and sets the test's clock to it: a read from now on comes
  /// after that change by more than a tick, as a read does when the
  /// companion saved a while before.
  void pastTheLastChange() {
    auto& system = platform::platformDefault<platform::Clock>();
    const auto changed = platform::platformDefault<platform::FileSystem>().identity(stateFile());
    ASSERT_TRUE(changed);
    while (platform::secondsBetween(changed->changed, system.now()) <= 0.2) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    clock.current = system.now();
  }

  /// An object on a state of a.wav in the shown folder /M/, and the file
  /// saved anew with b.wav, which a call then loads for its new date.
  std::unique_ptr<FinderSync> loadedBeforeTheNotification(bool settled) {
    writeState(stateWithUploads({"/M/a.wav"}), 1'700'000'000);
    auto finder = start();
    finder->beginObservingDirectory(url("file:///M/"));
    background.finish();
    replaceState(stateWithUploads({"/M/b.wav"}), 1'700'000'001);
    if (settled) pastTheLastChange();
    finder->whenReady([] {}, Needs::state);
    background.finish();
    EXPECT_EQ(finder->state().uploads.at(0).file, "/M/b.wav");
    controller.calls.clear();
    return finder;
  }

  void notify() { center.deliver("org.orvalune.app.changed"); }

  platform::fake::ManualBackground background;

 private:
  platform::Installed<platform::Background> installed_;
};

// A call sees the new date of a save before its notification comes, and
// loads it; the notification, whether it comes during that load or after,
// finds the same file and reads nothing, yet the badges follow the save.
TEST_F(Rereading, ASaveLoadedForItsDateIsNotReadAgainForItsNotification) {
  for (const bool duringTheLoad : {false, true}) {
    SCOPED_TRACE(duringTheLoad ? "during the load" : "after the load");
    controller.calls.clear();
    writeState(stateWithUploads({"/M/a.wav"}), 1'700'000'000);
    auto finder = start();
    finder->beginObservingDirectory(url("file:///M/"));
    background.finish();
    controller.calls.clear();
    replaceState(stateWithUploads({"/M/b.wav"}), 1'700'000'001);
    pastTheLastChange();
    const int reads = stateReads();
    finder->whenReady([] {}, Needs::state);
    if (!duringTheLoad) background.finish();
    notify();
    background.finish();
    EXPECT_EQ(stateReads(), reads + 1);
    EXPECT_EQ(finder->state().uploads.at(0).file, "/M/b.wav");
    EXPECT_EQ(controller.calls, std::vector<std::string>{"badge 'on' file:///M/b.wav"});
    EXPECT_FALSE(finder->loading());

    // A later save is read for its notification as ever.
    controller.calls.clear();
    replaceState(stateWithUploads({"/M/c.wav"}), 1'700'000'002);
    notify();
    background.finish();
    EXPECT_EQ(stateReads(), reads + 2);
    EXPECT_EQ(finder->state().uploads.at(0).file, "/M/c.wav");
  }
}

// A notification that comes during that load is not held back behind the
// menus' data of the state: its badges are worked out first, as those of a
// change's own load are, and a menu asked meanwhile waits for both.
TEST_F(Rereading, BadgesOfANotificationDuringACallsLoadGoOutBeforeTheMenusData) {
  writeState(stateWithUploads({"/M/a.wav"}), 1'700'000'000);
  auto finder = start();
  finder->beginObservingDirectory(url("file:///M/"));
  background.finish();
  controller.calls.clear();
  int menuStates = 0;
  finder->menusChanged = [&] { ++menuStates; };
  replaceState(stateWithUploads({"/M/b.wav"}), 1'700'000'001);
  pastTheLastChange();
  const int reads = stateReads();
  bool menu = false;
  finder->whenReady([&] { menu = true; }, Needs::menus);
  notify();
  ASSERT_TRUE(background.runWork());  // the call's load
  background.deliver();
  ASSERT_TRUE(background.runWork());
  background.deliver();
  EXPECT_EQ(controller.calls, std::vector<std::string>{"badge 'on' file:///M/b.wav"});
  EXPECT_EQ(menuStates, 0);
  EXPECT_FALSE(menu);
  background.finish();
  EXPECT_EQ(menuStates, 1);
  EXPECT_TRUE(menu);
  EXPECT_EQ(stateReads(), reads + 1);
}

// Whatever happened to the file after the call's load, or when that load
// cannot vouch for what it read, the notification reads the file again.
TEST_F(Rereading, TheNotificationReadsAgainWhatTheLoadCannotVouchFor) {
  struct Case {
    const char* name;
    bool settled;  // the call's load came well after the save
    std::function<void()> after;
    std::vector<std::string> uploads;  // the files of the state read at the end
  };
  const std::vector<Case> cases = {
      // Same length, same modification date, same file: only the time of
      // the change tells.
      {"rewritten in place with the same date",
       true,
       [this] { writeState(stateWithUploads({"/M/c.wav"}), 1'700'000'001); },
       {"/M/c.wav"}},
      {"replaced by a file of the same length and date",
       true,
       [this] { replaceState(stateWithUploads({"/M/c.wav"}), 1'700'000'001); },
       {"/M/c.wav"}},
      {"deleted", true, [this] { ::unlink(stateFile().c_str()); }, {}},
      // Read within a tick of the save: a rewrite in place of that same tick
      // would keep every part of the identity.
      {"unchanged, but read right after the save", false, [] {}, {"/M/b.wav"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto finder = loadedBeforeTheNotification(c.settled);
    const int reads = stateReads();
    c.after();
    notify();
    background.finish();
    EXPECT_EQ(stateReads(), reads + 1);
    std::vector<std::string> uploads;
    for (const auto& upload : finder->state().uploads) uploads.emplace_back(upload.file.view());
    EXPECT_EQ(uploads, c.uploads);
    std::vector<std::string> badges;
    for (const auto& file : c.uploads) badges.push_back("badge 'on' file://" + file);
    // Nothing was badged before: the host asked for no badge.
    EXPECT_EQ(controller.calls, badges);
  }
}

}  // namespace
}  // namespace ov
