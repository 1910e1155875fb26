// Folder observation, looking.json and the look notification.
#include "finder/finder_fixture.h"

namespace ov {
namespace {

using Observation = testing::FinderFixture;

const std::string kLook = "org.orvalune.app.look";

TEST_F(Observation, LookingListsTheShownFoldersSortedWithoutTrailingSlash) {
  std::filesystem::create_directories(home.container());
  auto finder = start();
  const auto looking = home.container() / "looking.json";
  const struct {
    bool begin;
    const char* url;
    const char* json;
    std::size_t looks;
  } steps[] = {
      {true, "file:///Music/b/", R"(["\/Music\/b"])", 1},
      {true, "file:///Music/b/", R"(["\/Music\/b"])", 2},  // twice shown, once listed
      {true, "file:///", R"(["\/","\/Music\/b"])", 3},
      {true, "file:///Music/A%20%C3%A9/", R"(["\/","\/Music\/A é","\/Music\/b"])", 4},
      {true, "file:///Music/./a/", R"(["\/","\/Music\/A é","\/Music\/a","\/Music\/b"])", 5},
      {false, "file:///Music/b/", R"(["\/","\/Music\/A é","\/Music\/a"])", 5},
      {false, "file:///never/", R"(["\/","\/Music\/A é","\/Music\/a"])", 5},
      {false, "file:///", R"(["\/Music\/A é","\/Music\/a"])", 5},
      {false, "file:///Music/A%20%C3%A9/", R"(["\/Music\/a"])", 5},
      {false, "file:///Music/a/", R"([])", 5},
  };
  for (const auto& step : steps) {
    if (step.begin) {
      finder->beginObservingDirectory(url(step.url));
    } else {
      finder->endObservingDirectory(url(step.url));
    }
    EXPECT_EQ(testing::TempHome::read(looking), step.json) << step.url;
    EXPECT_EQ(center.posted.size(), step.looks) << step.url;
  }
  EXPECT_EQ(center.posted, std::vector<std::string>(5, kLook));
}

// Each object stands for a process of the file manager (Dolphin's windows,
// Nemo's desktop beside its windows) with a list of its own: looking.json
// holds what any of them shows, each folder once, and each process keeps the
// old rule for its own reports.
TEST_F(Observation, LookingListsWhatEveryProcessShows) {
  std::filesystem::create_directories(home.container());
  std::unique_ptr<FinderSync> processes[] = {start(), start(), start()};
  const auto looking = home.container() / "looking.json";
  const struct {
    int process;
    bool begin;
    const char* url;
    const char* json;
  } steps[] = {
      {0, true, "file:///M/b/", R"(["\/M\/b"])"},
      {1, true, "file:///M/a/", R"(["\/M\/a","\/M\/b"])"},  // sorted across two lists
      {2, true, "file:///M/b/", R"(["\/M\/a","\/M\/b"])"},  // shown by two, listed once
      {2, true, "file:///Z/", R"(["\/M\/a","\/M\/b","\/Z"])"},
      {0, true, "file:///M/%C3%A9/", R"(["\/M\/a","\/M\/b","\/M\/é","\/Z"])"},
      {0, false, "file:///M/b/", R"(["\/M\/a","\/M\/b","\/M\/é","\/Z"])"},  // 2 still shows it
      {1, true, "file:///Z/", R"(["\/M\/a","\/M\/b","\/M\/é","\/Z"])"},
      {1, true, "file:///Z/", R"(["\/M\/a","\/M\/b","\/M\/é","\/Z"])"},  // twice in one
      {1, false, "file:///Z/", R"(["\/M\/a","\/M\/b","\/M\/é","\/Z"])"},  // ended once: 2's
      {2, false, "file:///Z/", R"(["\/M\/a","\/M\/b","\/M\/é"])"},
      {2, false, "file:///M/b/", R"(["\/M\/a","\/M\/é"])"},
      {0, false, "file:///M/%C3%A9/", R"(["\/M\/a"])"},
      {1, false, "file:///M/a/", R"([])"},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const auto& step = steps[i];
    FinderSync& finder = *processes[step.process];
    if (step.begin) {
      finder.beginObservingDirectory(url(step.url));
    } else {
      finder.endObservingDirectory(url(step.url));
    }
    EXPECT_EQ(testing::TempHome::read(looking), step.json) << "step " << i;
  }
}

// A process that crashed or was killed leaves its list, which no longer
// counts; the next turn of any other process removes it.
TEST_F(Observation, AListOfAProcessThatIsGoneIsLeftOutAndRemoved) {
  std::filesystem::create_directories(home.container());
  const std::string folder = (home.container() / "looking.d").string();
  lists.add(folder, {"/Gone", "/Both"}, /*alive=*/false);
  auto other = lists.add(folder, {"/Both", "/Other"});
  auto finder = start();
  finder->beginObservingDirectory(url("file:///Mine/"));
  const auto looking = home.container() / "looking.json";
  EXPECT_EQ(testing::TempHome::read(looking), R"(["\/Both","\/Mine","\/Other"])");
  EXPECT_EQ(lists.folders[folder].size(), 2u);
  other->alive = false;
  finder->beginObservingDirectory(url("file:///Mine/"));
  EXPECT_EQ(testing::TempHome::read(looking), R"(["\/Mine"])");
  EXPECT_EQ(lists.folders[folder].size(), 1u);
  finder->endObservingDirectory(url("file:///Mine/"));
  EXPECT_EQ(testing::TempHome::read(looking), "[]");
}

// Whatever fails, nothing partial is written and the look still goes out;
// the next report writes the whole union.
TEST_F(Observation, AFailedTurnWritesNothingAndTheNextWritesTheWholeList) {
  std::filesystem::create_directories(home.container());
  const auto looking = home.container() / "looking.json";
  auto other = start();
  const struct {
    const char* what;
    bool* fail;
  } failures[] = {
      {"join", &lists.failJoin},
      {"publish", &lists.failPublish},
      {"write", &files.failWrite},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.what);
    other->beginObservingDirectory(url("file:///Other/"));  // the last row's object is gone
    auto finder = start();
    *failure.fail = true;
    finder->beginObservingDirectory(url("file:///A/"));
    EXPECT_EQ(testing::TempHome::read(looking), R"(["\/Other"])");
    EXPECT_EQ(center.posted, std::vector<std::string>{kLook});
    *failure.fail = false;
    finder->beginObservingDirectory(url("file:///B/"));
    EXPECT_EQ(testing::TempHome::read(looking), R"(["\/A","\/B","\/Other"])");
  }
}

// Another process has its turn at the lists (stopped in it, or flushing to a
// slow disk): nothing waits for it.  The write is tried again from the main
// loop, soon at first, then every tenth of a second, with the folders
// watched by then; the look notification goes out once, after the list it
// announces is written.
TEST_F(Observation, AWriteThatFindsAnotherProcessInItsTurnIsTriedAgainUntilItLands) {
  std::filesystem::create_directories(home.container());
  const auto looking = home.container() / "looking.json";
  auto finder = start();
  // The first state's later step: the memory kept for the next load goes.
  background().runDelayed();
  lists.busyTurns = 7;
  finder->beginObservingDirectory(url("file:///A/"));
  finder->beginObservingDirectory(url("file:///B/"));
  finder->endObservingDirectory(url("file:///A/"));
  finder->look(false);
  EXPECT_EQ(lists.busyTurns, 6);  // one try: the others wait for the retry
  EXPECT_FALSE(std::filesystem::exists(looking));
  EXPECT_TRUE(center.posted.empty());
  std::vector<long> delays;
  while (!background().delayed.empty()) {
    delays.push_back(static_cast<long>(background().delayed.front().delay.count()));
    background().runDelayed();
  }
  EXPECT_EQ(delays, (std::vector<long>{10, 20, 40, 80, 100, 100, 100}));
  EXPECT_EQ(testing::TempHome::read(looking), R"(["\/B"])");
  EXPECT_EQ(center.posted, std::vector<std::string>{kLook});

  // A free turn is taken at once again.
  finder->beginObservingDirectory(url("file:///C/"));
  EXPECT_EQ(testing::TempHome::read(looking), R"(["\/B","\/C"])");
  EXPECT_EQ(center.posted.size(), 2u);
  EXPECT_TRUE(background().delayed.empty());

  // An object that goes while its write waits leaves a retry that does
  // nothing.
  lists.busyTurns = 1;
  finder->beginObservingDirectory(url("file:///D/"));
  finder.reset();
  EXPECT_TRUE(background().runDelayed());
  EXPECT_EQ(testing::TempHome::read(looking), R"(["\/B","\/C"])");
  EXPECT_EQ(center.posted.size(), 2u);
}

// Linux paths are bytes: a folder whose path is not UTF-8 cannot be a JSON
// text, so it is left out rather than spoil the list for the other folders.
TEST_F(Observation, AFolderWhosePathIsNotUtf8IsLeftOutOfLooking) {
  std::filesystem::create_directories(home.container());
  auto finder = start();
  for (const char* folder : {"file:///caf%E9/", "file:///b/", "file:///x%C3/", "file:///%ED%A0%80/",
                             "file:///caf%C3%A9/"}) {
    finder->beginObservingDirectory(url(folder));
  }
  EXPECT_EQ(testing::TempHome::read(home.container() / "looking.json"), R"(["\/b","\/café"])");
  EXPECT_EQ(finder->watched().size(), 5u);
  EXPECT_EQ(center.posted.size(), 5u);
}

TEST_F(Observation, WithoutAContainerNothingIsWrittenButTheLookGoesOut) {
  auto finder = start();
  finder->beginObservingDirectory(url("file:///M/"));
  EXPECT_FALSE(std::filesystem::exists(home.container()));
  EXPECT_EQ(center.posted.size(), 1u);
  EXPECT_EQ(finder->watched().size(), 1u);
}

TEST_F(Observation, LookWithoutNowWaitsMoreThanTenSeconds) {
  auto finder = start();
  finder->look(false);  // the distant past is long ago
  EXPECT_EQ(center.posted.size(), 1u);
  const struct {
    double advance;
    std::size_t posted;
  } steps[] = {{5, 1}, {5, 1}, {0.5, 2}, {10, 2}, {-20, 2}, {30.000000001, 3}};
  for (const auto& step : steps) {
    clock.advance(step.advance);
    finder->look(false);
    EXPECT_EQ(center.posted.size(), step.posted) << step.advance;
  }
  EXPECT_EQ(finder->looked(), clock.current);
}

}  // namespace
}  // namespace ov
