// A new state read off the main thread: what waits for it, in which order,
// and what a change notification reads.
#include <algorithm>

#include "finder/finder_fixture.h"
#include "platform/arena.h"
#include "platform/fake/manual_background.h"

namespace ov {
namespace {

using platform::FileUrl;
using Needs = FinderSync::Needs;

class Loading : public testing::FinderFixture {
 protected:
  Loading() : installed_(background) {}

  // A change notification while the worker holds its load back.
  void change(const std::vector<std::string>& uploads, std::int64_t date) {
    writeState(stateWithUploads(uploads), date);
    center.deliver("org.orvalune.app.changed");
  }

  platform::fake::ManualBackground background;

 private:
  platform::Installed<platform::Background> installed_;
};

// The host's calls given during a load run after it, in the order given;
// a change announced meanwhile is read once they have all run, so none of
// them waits for more than the load that was in flight when it came.
TEST_F(Loading, CallsGivenDuringALoadRunAfterItAndAChangeMeanwhileIsReadNext) {
  writeState(stateWithUploads({"/M/a.wav"}), 1'700'000'000);
  auto finder = start();
  finder->beginObservingDirectory(url("file:///M/"));
  controller.calls.clear();
  std::vector<std::string> log;
  auto note = [&](std::string what) {
    return [&log, &finder, what] { log.push_back(what + (finder->loading() ? " (loading)" : "")); };
  };

  change({"/M/a.wav", "/M/b.wav"}, 1'700'000'001);
  ASSERT_TRUE(finder->loading());
  finder->whenReady(note("sync"), Needs::order);
  finder->whenReady([&] { finder->requestBadgeIdentifier(url("file:///M/b.wav")); }, Needs::state);
  ASSERT_TRUE(background.runWork());
  // A second change arrives once the first has read the file, before its
  // end reached the main loop, and with a date of its own: the calls that
  // waited still run on the first state, without looking at the file again.
  change({"/M/c.wav"}, 1'700'000'002);
  finder->whenReady(note("begin"), Needs::order);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(controller.calls.empty());
  const int reads = stateReads();
  background.deliver();
  ASSERT_EQ(controller.calls.size(), 3u);
  std::sort(controller.calls.begin(), controller.calls.begin() + 2);
  EXPECT_EQ(controller.calls,
            (std::vector<std::string>{"badge 'on' file:///M/a.wav", "badge 'on' file:///M/b.wav",
                                      "badge 'on' file:///M/b.wav"}));
  EXPECT_EQ(log, (std::vector<std::string>{"sync", "begin"}));
  EXPECT_EQ(stateReads(), reads);
  // Then the second change is read.
  ASSERT_TRUE(finder->loading());
  controller.calls.clear();
  background.finish();
  EXPECT_EQ(stateReads(), reads + 1);
  std::sort(controller.calls.begin(), controller.calls.end());
  EXPECT_EQ(controller.calls,
            (std::vector<std::string>{"badge '' file:///M/a.wav", "badge '' file:///M/b.wav",
                                      "badge 'on' file:///M/c.wav"}));
  EXPECT_FALSE(finder->loading());
}

// However fast the companion saves, a call waits for one load: the one in
// flight when it was given, or the one due.  Each round here saves again
// while a load is in flight and gives a call; the call runs once that load
// is in, before the next save is read.
TEST_F(Loading, AStreamOfSavesHoldsNoCallBackForMoreThanOneLoad) {
  writeState(stateWithUploads({}), 1'700'000'000);
  auto finder = start();
  finder->beginObservingDirectory(url("file:///M/"));
  change({"/M/0.wav"}, 1'700'000'001);
  for (int round = 1; round <= 5; ++round) {
    ASSERT_TRUE(finder->loading());
    bool ran = false;
    std::string seen;
    finder->whenReady(
        [&] {
          ran = true;
          seen = finder->state().uploads.at(0).file;
        },
        round % 2 ? Needs::state : Needs::menus);
    // The next save comes once this load has read the file, and another
    // after it.
    ASSERT_TRUE(background.runWork());
    while (background.runWork()) {
    }
    change({"/M/" + std::to_string(round) + ".wav"}, 1'700'000'001 + round);
    center.deliver("org.orvalune.app.changed");
    do {
      background.deliver();
    } while (!ran && background.runWork());
    ASSERT_TRUE(ran) << "round " << round;
    EXPECT_EQ(seen, "/M/" + std::to_string(round - 1) + ".wav") << "round " << round;
  }
  background.finish();
  EXPECT_EQ(finder->state().uploads.at(0).file, "/M/5.wav");
}

// A call that cannot wait asynchronously waits for the load in flight and
// no further: a change announced meanwhile is read after the call, from the
// main loop.
TEST_F(Loading, ADirectCallWaitsForTheLoadInFlightOnly) {
  writeState(stateWithUploads({}), 1'700'000'000);
  auto finder = start();
  finder->beginObservingDirectory(url("file:///M/"));
  change({"/M/a.wav"}, 1'700'000'001);
  bool queuedRan = false;
  finder->whenReady([&] { queuedRan = true; }, Needs::order);
  ASSERT_TRUE(background.runWork());
  change({"/M/b.wav"}, 1'700'000'002);
  const int reads = stateReads();
  controller.calls.clear();
  finder->requestBadgeIdentifier(url("file:///M/a.wav"));
  EXPECT_TRUE(queuedRan);
  EXPECT_EQ(stateReads(), reads);
  EXPECT_EQ(controller.calls.back(), "badge 'on' file:///M/a.wav");  // the first change's state
  EXPECT_FALSE(finder->loading());
  // The main loop's next turn starts the change that came due.
  background.deliver();
  EXPECT_TRUE(finder->loading());
  background.finish();
  EXPECT_EQ(stateReads(), reads + 1);
  EXPECT_EQ(finder->state().uploads.at(0).file, "/M/b.wav");
}

// What menus ask of a state is built on the worker after the load, while
// the badges go out: a call that needs it waits for it rather than build
// it again on the main thread, and a badge request does not wait for it.
TEST_F(Loading, ACallForMenusWaitsForTheMenusDataAndABadgeRequestDoesNot) {
  writeState(stateWithUploads({}), 1'700'000'000);
  auto finder = start();
  finder->beginObservingDirectory(url("file:///M/"));
  change({"/M/a.wav"}, 1'700'000'001);
  ASSERT_TRUE(background.runWork());
  background.deliver();
  ASSERT_FALSE(finder->loading());
  bool badged = false, menu = false;
  finder->whenReady([&] { badged = true; }, Needs::state);
  EXPECT_TRUE(badged);
  finder->whenReady([&] { menu = true; }, Needs::menus);
  EXPECT_FALSE(menu);
  ASSERT_TRUE(background.runWork());  // the menus' data
  background.deliver();
  EXPECT_TRUE(menu);
}

// File managers ask for the menu of a selection on their main loop, and
// wait for the answer, often while a save is read: a menu waits neither for
// the load in flight nor for the menus' data of the state just in.  It is
// made of the newest state whose menus' data is built, and its asks are
// known to be of an earlier state once a newer one is in.  With no audio
// file selected there is no menu whatever the state, and the earlier
// menu's asks are dropped.
TEST_F(Loading, AMenuWaitsForNothingAndIsMadeOfTheNewestStateWithItsMenusData) {
  const std::vector<std::optional<std::vector<FileUrl>>> selections = {
      std::vector<FileUrl>{url("file:///M/a.wav")}, std::nullopt, std::vector<FileUrl>{},
      std::vector<FileUrl>{url("file:///M/Sub/")},
      std::vector<FileUrl>{url("file:///M/notes.txt"), url("file:///M/cover.jpg")}};
  for (const auto& selection : selections) {
    writeState(stateWithUploads({}), 1'700'000'000);
    auto finder = start();
    controller.selection = std::vector<FileUrl>{url("file:///M/a.wav")};
    EXPECT_FALSE(finder->menu(0)) << "no state is in yet";
    background.finish();
    ASSERT_TRUE(finder->menu(0));
    ASSERT_FALSE(finder->targets().empty());
    const int reads = stateReads();
    for (bool menusData : {false, true}) {
      change({"/M/a.wav"}, menusData ? 1'700'000'002 : 1'700'000'001);
      if (menusData) {  // the state is in; the menus' data is being built
        ASSERT_TRUE(background.runWork());
        background.deliver();
        ASSERT_FALSE(finder->loading());
      }
      controller.selection = selection;
      auto menu = finder->menu(0);
      EXPECT_FALSE(background.idle()) << "the menu waited for the worker";
      EXPECT_TRUE(finder->targetsCurrent());
      if (selection && !selection->empty() && selection->front().text() == "file:///M/a.wav") {
        ASSERT_TRUE(menu);
        // Made of the state before the change: a.wav is not uploaded there.
        EXPECT_EQ(menu->items.front().title, "Upload to orvalune");
        EXPECT_FALSE(finder->targets().empty());
      } else {
        EXPECT_FALSE(menu);
        EXPECT_TRUE(finder->targets().empty());
      }
      background.finish();
      if (menu) {
        EXPECT_FALSE(finder->targetsCurrent()) << "asks of an earlier state";
        auto next = finder->menu(0);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->items.front().title, "Copy orvalune Link");  // the change's state
      }
      change({}, menusData ? 1'700'000'012 : 1'700'000'011);
      background.finish();
    }
    EXPECT_EQ(stateReads(), reads + 4);
  }
}

// The notification says the file was rewritten: it is read again even when
// the rewrite kept the old modification date.  A host call keeps comparing
// dates, and a changed date there is read in the background too.
TEST_F(Loading, AChangeReadsTheFileWhateverItsDate) {
  writeState(stateWithUploads({"/M/a.wav"}), 1'700'000'000);
  auto finder = start();
  finder->beginObservingDirectory(url("file:///M/"));
  controller.calls.clear();
  change({"/M/b.wav"}, 1'700'000'000);
  background.finish();
  EXPECT_EQ(controller.calls, std::vector<std::string>{"badge 'on' file:///M/b.wav"});

  writeState(stateWithUploads({"/M/c.wav"}), 1'700'000'005);
  const int reads = stateReads();
  bool ran = false;
  finder->whenReady([&] { ran = true; }, Needs::state);
  EXPECT_FALSE(ran);
  EXPECT_EQ(stateReads(), reads);  // not on the caller's thread
  ASSERT_TRUE(background.runWork());
  EXPECT_EQ(stateReads(), reads + 1);
  background.deliver();
  EXPECT_TRUE(ran);
  finder->whenReady([&] { ran = false; }, Needs::state);
  EXPECT_FALSE(ran);  // the date is unchanged: the call ran at once
  EXPECT_EQ(stateReads(), reads + 1);
  EXPECT_EQ(finder->state().uploads.at(0).file, "/M/c.wav");
}

// A file manager asks for many badges in one turn of its main loop: the
// state file's date is looked at once for them, and again in the next
// turn; the badge each call asks for, as a host's calls do, looks no
// further.  A menu looks every time, and so finds a rewrite of the same turn.
TEST_F(Loading, BadgesOfOneTurnLookAtTheFilesDateOnce) {
  writeState(stateWithUploads({"/M/a.wav"}), 1'700'000'000);
  auto finder = start();
  background.finish();
  auto looks = [&] {
    return std::count_if(files.looks.begin(), files.looks.end(),
                         [](const auto& p) { return p.ends_with("/state.json"); });
  };
  const auto before = looks();
  int answered = 0;
  controller.calls.clear();
  for (int i = 0; i < 100; ++i) {
    finder->whenReady(
        [&] {
          finder->requestBadgeIdentifier(url("file:///M/a.wav"));
          ++answered;
        },
        Needs::state);
  }
  EXPECT_EQ(answered, 100);
  EXPECT_EQ(controller.calls.size(), 100u);
  EXPECT_EQ(looks(), before + 1);
  background.deliver();  // the next turn
  finder->whenReady([&] { ++answered; }, Needs::state);
  EXPECT_EQ(looks(), before + 2);

  writeState(stateWithUploads({"/M/b.wav"}), 1'700'000'001);
  finder->whenReady([&] { ++answered; }, Needs::state);
  EXPECT_EQ(answered, 102);  // this turn's look stands
  bool ran = false;
  finder->whenReady([&] { ran = true; }, Needs::menus);
  EXPECT_FALSE(ran);  // the menu saw the new date: it waits for the load
  background.finish();
  EXPECT_TRUE(ran);
  EXPECT_EQ(finder->state().uploads.at(0).file, "/M/b.wav");
}

// Change notifications that come during a load are one load after it,
// whatever calls come between them: those run on the state of the load
// they waited for.
TEST_F(Loading, NotificationsThatComeDuringALoadAreOneLoad) {
  writeState(stateWithUploads({}), 1'700'000'000);
  auto finder = start();
  change({"/M/a.wav"}, 1'700'000'001);
  const int reads = stateReads();
  for (int i = 0; i < 5; ++i) center.deliver("org.orvalune.app.changed");
  background.finish();
  EXPECT_EQ(stateReads(), reads + 2);  // the one in flight, then one for the five

  change({"/M/a.wav"}, 1'700'000'002);
  center.deliver("org.orvalune.app.changed");
  finder->whenReady([] {}, Needs::order);
  center.deliver("org.orvalune.app.changed");
  background.finish();
  EXPECT_EQ(stateReads(), reads + 2 + 2);
}

// An object gone before its load ends: the load's end finds nothing to call.
TEST_F(Loading, ALoadThatOutlivesTheObjectEndsQuietly) {
  auto finder = start();
  finder->beginObservingDirectory(url("file:///M/"));
  change({"/M/a.wav"}, 1'700'000'001);
  controller.calls.clear();
  finder.reset();
  background.finish();
  EXPECT_TRUE(controller.calls.empty());
}

// Tens of thousands of new badges go out a piece per turn of the main
// loop, so the loop answers between them; calls given meanwhile still come
// after the last of them, and a call that cannot wait sends the rest first.
TEST_F(Loading, ManyBadgesGoOutInPiecesAndCallsStillWaitForAll) {
  writeState(stateWithUploads({}), 1'700'000'000);
  auto finder = start();
  finder->beginObservingDirectory(url("file:///M/"));
  std::vector<std::string> files;
  for (int i = 0; i < 5000; ++i) files.push_back("/M/" + std::to_string(i) + ".wav");
  change(files, 1'700'000'001);
  controller.calls.clear();
  ASSERT_TRUE(background.runWork());
  ASSERT_TRUE(background.deliverOne());
  const std::size_t firstTurn = controller.calls.size();
  EXPECT_GT(firstTurn, 0u);
  EXPECT_LT(firstTurn, 5000u);
  EXPECT_TRUE(finder->loading());
  std::size_t callsBeforeBegin = 0;
  finder->whenReady([&] { callsBeforeBegin = controller.calls.size(); }, Needs::order);
  EXPECT_EQ(callsBeforeBegin, 0u);

  ASSERT_TRUE(background.deliverOne());
  EXPECT_GT(controller.calls.size(), firstTurn);
  // A badge request cannot wait: the rest go out before its own call.
  finder->requestBadgeIdentifier(url("file:///M/7.wav"));
  ASSERT_EQ(controller.calls.size(), 5001u);
  EXPECT_EQ(controller.calls.back(), "badge 'on' file:///M/7.wav");
  EXPECT_EQ(callsBeforeBegin, 5000u);
  EXPECT_FALSE(finder->loading());
  EXPECT_EQ(finder->badged().size(), 5000u);
}

// Counts what is let go of the memory kept for the next load; the blocks
// themselves are the platform's, so states may outlive it.
class CountingBlocks final : public platform::LargeBlocks {
 public:
  void* take(std::size_t& size) override { return platform::platformDefault<LargeBlocks>().take(size); }
  void give(void* block, std::size_t size) override {
    platform::platformDefault<LargeBlocks>().give(block, size);
  }
  void release() override {
    ++releases;
    platform::platformDefault<LargeBlocks>().release();
  }
  int releases = 0;
};

// The memory of the state before is kept while states come, and goes back
// once none came for a while: not while a load is in flight, and once for
// the last state however many came before it.
TEST_F(Loading, TheMemoryKeptForTheNextLoadGoesBackOnceStatesStopComing) {
  CountingBlocks blocks;
  platform::Installed<platform::LargeBlocks> installed(blocks);
  writeState(stateWithUploads({}), 1'700'000'000);
  auto finder = start();
  background.finish();
  change({"/M/a.wav"}, 1'700'000'001);
  background.finish();
  change({"/M/b.wav"}, 1'700'000'002);
  background.finish();
  change({"/M/c.wav"}, 1'700'000'003);  // in flight when the time comes
  EXPECT_TRUE(background.runDelayed());
  background.finish();
  EXPECT_EQ(blocks.releases, 0);
  EXPECT_TRUE(background.runDelayed());  // the last state's wait
  background.finish();
  EXPECT_EQ(blocks.releases, 1);
}

}  // namespace
}  // namespace ov
