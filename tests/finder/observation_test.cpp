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
