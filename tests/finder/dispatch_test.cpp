// The menu for the selection and the ask of a chosen item.
#include "finder/finder_fixture.h"

namespace ov {
namespace {

using Dispatch = testing::FinderFixture;

// A missing folder counts as zero, since directory_iterator would throw on it. Subfolders would
// count as entries too.
std::size_t fileCount(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder)) return 0;
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST_F(Dispatch, OnlyKindZeroGetsAMenuAndItLooksAtMostOnceInTenSeconds) {
  writeState(stateWithUploads({}));
  auto finder = start();
  controller.selection = std::vector<platform::FileUrl>{url("file:///M/a.wav")};
  // For these kinds nothing else happens either: no look is posted and no asks are stored.
  for (std::int64_t kind : {1, 2, 3, -1}) EXPECT_FALSE(finder->menu(kind)) << kind;
  EXPECT_TRUE(center.posted.empty());
  EXPECT_TRUE(finder->targets().empty());
  auto menu = finder->menu(0);
  ASSERT_TRUE(menu);
  clock.advance(5);
  // This menu comes five seconds after the first, inside the ten-second limit, so it posts no
  // second look.
  EXPECT_TRUE(finder->menu(0));
  EXPECT_EQ(center.posted, std::vector<std::string>{"org.orvalune.app.look"});
  // Library, New Folder, New Final Folder, Choose Song.
  EXPECT_EQ(finder->targets().size(), 4u);
  EXPECT_EQ(menu->items.front().image, "MenuTile");
  const auto& library = menu->items.front().submenu->items.front();
  EXPECT_EQ(library.target, finder.get());
  EXPECT_EQ(library.action, "run:");
}

TEST_F(Dispatch, AMenuShortlyAfterAFolderWasShownPostsNoLook) {
  auto finder = start();
  finder->beginObservingDirectory(url("file:///M/"));
  clock.advance(5);
  finder->menu(0);
  // The single post comes from beginObservingDirectory, which starts the same ten-second wait.
  EXPECT_EQ(center.posted.size(), 1u);
}

TEST_F(Dispatch, NoAudioSelectedReplacesTheAsksWithNone) {
  writeState(stateWithUploads({}));
  auto finder = start();
  controller.selection = std::vector<platform::FileUrl>{url("file:///M/a.wav")};
  finder->menu(0);
  // Asks must exist first, or the empty list at the end would prove nothing.
  ASSERT_FALSE(finder->targets().empty());
  controller.selection = std::nullopt;
  EXPECT_FALSE(finder->menu(0));
  EXPECT_TRUE(finder->targets().empty());
}

TEST_F(Dispatch, RunSendsTheAskOfTheTagAndIgnoresTagsOutOfRange) {
  auto finder = start();
  finder->run(0);  // no menu yet
  EXPECT_TRUE(workspace.opened.empty());
  controller.selection = std::vector<platform::FileUrl>{url("file:///M/a.wav")};
  finder->menu(0);  // signed out: the one sign-in item
  ASSERT_EQ(finder->targets().size(), 1u);
  // With one target, 0 is the only valid tag: -1 and 1 sit just outside, and the extremes would
  // expose a range check that narrows or overflows.
  for (std::int64_t tag : {std::int64_t{-1}, std::int64_t{1}, INT64_MAX, INT64_MIN})
    finder->run(tag);
  EXPECT_TRUE(workspace.opened.empty());
  finder->run(0);
  finder->run(0);
  ASSERT_EQ(workspace.opened.size(), 2u);
  // Choosing the same item twice makes two asks, each with its own address and its own file in the
  // box.
  EXPECT_NE(workspace.opened[0], workspace.opened[1]);
  const auto box = home.container() / "asks";
  ASSERT_EQ(fileCount(box), 2u);
  for (const auto& entry : std::filesystem::directory_iterator(box)) {
    EXPECT_EQ(testing::TempHome::read(entry.path()), "orvalune://signin");
    EXPECT_EQ(workspace.opened[0].starts_with("orvalune://run?id="), true);
  }
}

}  // namespace
}  // namespace ov
