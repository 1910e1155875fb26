// Lists of several keepers in one folder, on the real file system.  Keepers
// of one process lock through open file descriptions of their own, so they
// stand for separate processes here; the real programs are tested against
// each other, killed ones included, in the integration tests.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/process_lists.h"
#include "platform/service.h"
#include "support/temp_home.h"

namespace ov {
namespace {

using platform::ProcessList;
using platform::Turn;
using testing::TempHome;

class ProcessLists : public ::testing::Test {
 protected:
  std::unique_ptr<ProcessList> join() {
    return platform::platformDefault<platform::ProcessLists>().join(folder.string());
  }

  // What a turn saw, sorted; nothing when `use` was not called.
  static std::optional<std::vector<std::string>> publish(ProcessList& list,
                                                         const std::vector<std::string>& entries,
                                                         Turn expected = Turn::done) {
    std::optional<std::vector<std::string>> seen;
    const Turn turn = list.publish(entries, [&](const std::vector<std::string_view>& all) {
      seen.emplace(all.begin(), all.end());
      std::sort(seen->begin(), seen->end());
    });
    EXPECT_EQ(turn, expected);
    EXPECT_EQ(turn == Turn::done, seen.has_value());
    return seen;
  }

  // The names of the lists in the folder.
  std::vector<std::string> lists() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".list") names.push_back(entry.path().filename());
    }
    return names;
  }

  // A list file that the test writes, with its lock taken by the test as a
  // keeper of another program would, or not at all.
  int writeList(const std::string& name, const std::string& bytes, bool lock) {
    TempHome::write(folder / name, bytes);
    const int fd = ::open((folder / name).c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    if (lock) {
      struct flock l {};
      l.l_type = F_WRLCK;
      l.l_whence = SEEK_SET;
      EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &l), 0);
    }
    return fd;
  }

  TempHome home;
  const std::filesystem::path folder = home.path() / "looking.d";
};

using Entries = std::vector<std::string>;

TEST_F(ProcessLists, AFolderIsMadePrivateOnlyInsideOneThatExists) {
  auto lost = platform::platformDefault<platform::ProcessLists>().join(
      (home.path() / "missing/looking.d").string());
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(publish(*lost, {"/mine"}, Turn::failed), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(home.path() / "missing"));
  auto list = join();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->folder(), folder.string());
  // Nothing is made before the first turn.
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(publish(*list, {"/mine"}), (Entries{"/mine"}));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(lists().size(), 1u);
}

TEST_F(ProcessLists, ATurnSeesTheListsOfEveryLiveKeeperAndOnlyThose) {
  auto a = join(), b = join(), c = join();
  ASSERT_TRUE(a && b && c);
  // An entry may hold any byte, the list format's own included.
  const std::string odd("3:x,\0\n9", 7);
  EXPECT_EQ(publish(*a, {"/x", "/y"}), (Entries{"/x", "/y"}));
  EXPECT_EQ(publish(*b, {"/y", "/z"}), (Entries{"/x", "/y", "/y", "/z"}));
  EXPECT_EQ(publish(*c, {odd, ""}), (Entries{"", "/x", "/y", "/y", "/z", odd}));
  EXPECT_EQ(publish(*a, {}), (Entries{"", "/y", "/z", odd}));  // replaced, not added to
  EXPECT_EQ(publish(*b, {"/y"}), (Entries{"", "/y", odd}));    // and seen so by the others
  EXPECT_EQ(lists().size(), 3u);
  b.reset();
  EXPECT_EQ(lists().size(), 2u);
  EXPECT_EQ(publish(*a, {"/x"}), (Entries{"", "/x", odd}));
}

TEST_F(ProcessLists, AListWhoseLockIsFreeIsLeftOutAndRemoved) {
  std::filesystem::create_directories(folder);
  const int dead = writeList("A-dead.list", "5:/gone,", /*lock=*/false);
  ::close(dead);
  const int held = writeList("B-held.list", "5:/held,0:,", /*lock=*/true);
  // Not lists of this kind: left alone.
  TempHome::write(folder / "notes", "5:/note,");
  std::filesystem::create_directories(folder / "C-folder.list");
  auto list = join();
  ASSERT_TRUE(list);
  EXPECT_EQ(publish(*list, {"/mine"}), (Entries{"", "/held", "/mine"}));
  EXPECT_FALSE(std::filesystem::exists(folder / "A-dead.list"));
  EXPECT_TRUE(std::filesystem::exists(folder / "B-held.list"));
  EXPECT_TRUE(std::filesystem::exists(folder / "notes"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "C-folder.list"));
  // Its keeper ends: the lock goes with the last descriptor, and so does
  // the list at the next turn.
  ::close(held);
  EXPECT_EQ(publish(*list, {"/mine"}), (Entries{"/mine"}));
  EXPECT_FALSE(std::filesystem::exists(folder / "B-held.list"));
}

// The folder must be the user's own and private.  What stands in its place
// is not used as it is: a link is never followed, a file or another user's
// folder is set aside and emptied, a folder that anyone may write is made
// private.  In a container of another user (a file manager run as root with
// the user's home) nothing is moved and the turn fails.
TEST_F(ProcessLists, WhatStandsInTheFoldersPlaceIsNotUsedAsItIs) {
  namespace fs = std::filesystem;
  constexpr uid_t kOther = 65534;
  const fs::path elsewhere = home.path() / "elsewhere";
  const struct {
    const char* what;
    std::function<void()> plant;
    Turn turn;
  } cases[] = {
      {"a link to a folder elsewhere",
       [&] {
         fs::create_directories(elsewhere);
         fs::create_symlink(elsewhere, folder);
       },
       Turn::done},
      {"a file", [&] { TempHome::write(folder, "x"); }, Turn::done},
      {"another user's folder with a list",
       [&] {
         TempHome::write(folder / "theirs.list", "7:/Theirs,");
         ASSERT_EQ(::chown(folder.c_str(), kOther, kOther), 0);
       },
       Turn::done},
      {"a folder of the user's that anyone may write",
       [&] {
         fs::create_directories(folder);
         fs::permissions(folder, fs::perms::all);
       },
       Turn::done},
      {"another user's folder in another user's container",
       [&] {
         fs::create_directories(folder);
         ASSERT_EQ(::chown(folder.c_str(), kOther, kOther), 0);
         ASSERT_EQ(::chown(home.path().c_str(), kOther, kOther), 0);
       },
       Turn::failed},
      {"a folder of the user's in another user's container",
       [&] {
         fs::create_directories(folder);
         ASSERT_EQ(::chown(home.path().c_str(), kOther, kOther), 0);
       },
       Turn::failed},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    row.plant();
    struct stat before {};
    ASSERT_EQ(::lstat(folder.c_str(), &before), 0);
    auto list = join();
    ASSERT_TRUE(list);
    const auto seen = publish(*list, {"/mine"}, row.turn);
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    if (row.turn == Turn::done) {
      EXPECT_EQ(seen, (Entries{"/mine"}));
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_uid, ::geteuid());
      EXPECT_EQ(st.st_mode & 07777, 0700u);
      EXPECT_EQ(lists().size(), 1u);
    } else {
      EXPECT_EQ(st.st_ino, before.st_ino);
      EXPECT_EQ(st.st_uid, before.st_uid);
      EXPECT_TRUE(lists().empty());
    }
    // Nothing set aside is left, and nothing was written through the link.
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(home.path())) {
      const std::string name = entry.path().filename();
      if (name != "looking.d" && name != "elsewhere") others.push_back(name);
    }
    EXPECT_EQ(others, std::vector<std::string>{});
    if (fs::exists(elsewhere)) {
      EXPECT_TRUE(fs::is_empty(elsewhere));
    }
    list.reset();
    ASSERT_EQ(::chown(home.path().c_str(), ::geteuid(), ::getegid()), 0);
    fs::remove_all(folder);
  }
}

// A keeper writes its list whole inside its turn, so a live list that is
// not whole is no keeper's: it is passed over, and the other lists count.
TEST_F(ProcessLists, ALiveListThatIsNotWholeIsPassedOver) {
  std::filesystem::create_directories(folder);
  auto list = join();
  ASSERT_TRUE(list);
  const int other = writeList("other.list", "6:/other,", /*lock=*/true);
  for (const char* bytes :
       {"9:/short,", "5:/held", "x:/held,", "5:/held.", "99999999999999999999:"}) {
    SCOPED_TRACE(bytes);
    const int held = writeList("held.list", bytes, /*lock=*/true);
    EXPECT_EQ(publish(*list, {"/mine"}), (Entries{"/mine", "/other"}));
    ::close(held);
  }
  ::close(other);
  EXPECT_EQ(publish(*list, {"/mine"}), (Entries{"/mine"}));
}

// A keeper stuck in its turn (stopped in a debugger, or flushing to a slow
// disk) must not hold up the file manager's window: the turn is busy at
// once, and the next one after it goes through.
TEST_F(ProcessLists, ATurnHeldByAnotherKeeperIsBusyAtOnce) {
  auto list = join();
  ASSERT_TRUE(list);
  std::filesystem::create_directories(folder);
  const int turn = writeList("lock", "", /*lock=*/true);
  EXPECT_EQ(publish(*list, {"/mine"}, Turn::busy), std::nullopt);
  EXPECT_TRUE(lists().empty());
  ::close(turn);
  EXPECT_EQ(publish(*list, {"/mine"}), (Entries{"/mine"}));
}

}  // namespace
}  // namespace ov
