// Start-up of the extension object and the refresh of its state.
#include "finder/finder_fixture.h"

namespace ov {
namespace {

using Startup = testing::FinderFixture;

TEST_F(Startup, RegistersRootsBadgeAndSubscriptionAndParsesTheStateOnce) {
  // The state file has to exist before the object is made, since the constructor reads it; a later
  // write would leave the read count at 0.
  writeState(stateWithUploads({"/M/a.wav"}, R"(,"lang":"de")"));
  FinderSync finder;
  // Asserted, not just expected: the next lines index both entries and would run past the end of a
  // shorter list.
  ASSERT_EQ(controller.calls.size(), 2u);
  EXPECT_EQ(controller.calls[0], "directories file:/// file:///Volumes/");
  EXPECT_EQ(controller.calls[1], "image Badge 'Auf orvalune' on");
  EXPECT_EQ(center.observers.count("org.orvalune.app.changed"), 1u);
  EXPECT_TRUE(center.posted.empty());
  EXPECT_EQ(stateReads(), 1);
  EXPECT_EQ(finder.state().uploads.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(home.container() / "looking.json"));
}

TEST_F(Startup, WithoutTheBadgeImageItStillLoadsTheStateOnce) {
  std::filesystem::remove(home.path() / "bundle/Badge.png");
  writeState(stateWithUploads({"/M/a.wav"}));
  FinderSync finder;
  ASSERT_EQ(controller.calls.size(), 1u);
  EXPECT_EQ(stateReads(), 1);
  EXPECT_EQ(finder.state().uploads.size(), 1u);
}

// The same label reads "Auf orvalune" under "de"; with "fr" the key "On orvalune" itself reaches
// the controller.
TEST_F(Startup, ALanguageWithoutTheLabelShowsTheKey) {
  writeState(stateWithUploads({}, R"(,"lang":"fr")"));
  FinderSync finder;
  EXPECT_EQ(controller.calls.at(1), "image Badge 'On orvalune' on");
}

TEST_F(Startup, NoStateFileLeavesTheEmptyStateAndNoStamp) {
  FinderSync finder;
  EXPECT_FALSE(finder.stamp());
  EXPECT_FALSE(finder.state().signedIn);
  EXPECT_EQ(stateReads(), 0);
}

// Each row: what happens to the file before a refresh, and whether the
// state is read again.
TEST_F(Startup, RefreshReloadsOnAnyChangeOfTheModificationDate) {
  // One object lives through all the rows, so each row starts from the state and stamp the row
  // before it left, and their order matters.
  auto finder = start();
  const std::string one = stateWithUploads({"/1.wav"});
  const std::string two = stateWithUploads({"/1.wav", "/2.wav"});
  const struct {
    const char* what;
    std::optional<std::string> json;  // nothing: delete the file
    std::int64_t seconds;
    long nanos;
    // Any difference in the date counts, not just a later one: going from 1'700'000'000 back to
    // 1'600'000'000 reloads.
    bool reloads;
    // With an unchanged date the old state stays: "same date" has two uploads on disk but still
    // reports 1.
    std::size_t uploads;
  } steps[] = {
      {"still missing", std::nullopt, 0, 0, false, 0},
      {"written", one, 1'700'000'000, 0, true, 1},
      {"same date", two, 1'700'000'000, 0, false, 1},
      {"one nanosecond later", two, 1'700'000'000, 1, true, 2},
      {"an older date", one, 1'600'000'000, 0, true, 1},
      {"deleted", std::nullopt, 0, 0, true, 0},
      {"still deleted", std::nullopt, 0, 0, false, 0},
      {"broken", std::string("{"), 1'700'000'000, 0, true, 0},
      {"broken, same date", std::string("{"), 1'700'000'000, 0, false, 0},
  };
  for (const auto& step : steps) {
    if (step.json) {
      writeState(*step.json, step.seconds, step.nanos);
    } else {
      // Removing a file that is already missing returns false without throwing, so the "still"
      // rows can pass here too.
      std::filesystem::remove(home.container() / "state.json");
    }
    // The count runs on across rows, so only its growth during this refresh tells of a reload.
    const int reads = stateReads();
    auto state = finder->refresh();
    const bool reloaded = stateReads() > reads;
    EXPECT_EQ(reloaded, step.reloads) << step.what;
    EXPECT_EQ(state->uploads.size(), step.uploads) << step.what;
    // A broken file leaves a stamp as well, which keeps the same broken text from being parsed at
    // every refresh.
    EXPECT_EQ(finder->stamp().has_value(), step.json.has_value()) << step.what;
  }
}

TEST_F(Startup, ANotificationAfterTheObjectIsGoneFindsNothingToCall) {
  // Destroying the object has to end the subscription made at start-up, or the delivery below
  // would call into a dead object.
  start().reset();
  center.deliver("org.orvalune.app.changed");
  EXPECT_TRUE(controller.calls.empty());
}

}  // namespace
}  // namespace ov
