// The POSIX file system.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/service.h"
#include "support/hostile_items.h"
#include "support/temp_home.h"

namespace ov::platform {
namespace {

namespace fs = std::filesystem;

// A write replaces the file whole or fails without a trace. The two successes come first, so that
// the listing at the end can tell a leftover temporary file from the one file that belongs there.
TEST(Files, AtomicWriteReplacesWholeAndLeavesNothingOnFailure) {
  testing::TempHome home;
  auto& files = shared<FileSystem>();
  const std::string dir = (home.path() / "a/b").string();
  ASSERT_TRUE(files.createDirectories(dir));
  // The parent made on the way is checked, not only the last folder: each has to be the owner's
  // alone (0700), whatever the other bits would be by default.
  EXPECT_EQ(fs::status(home.path() / "a").permissions() & fs::perms::all, fs::perms::owner_all);
  const std::string file = dir + "/f";
  ASSERT_TRUE(files.writeAtomically(file, "first"));
  // The length is given because a string made from the literal alone would end at the NUL, after
  // "se". All 7 bytes have to come back, so neither the write nor the read may treat the content
  // as a C string.
  ASSERT_TRUE(files.writeAtomically(file, std::string("se\0cond", 7)));
  EXPECT_EQ(files.read(file), std::string("se\0cond", 7));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A folder in the way: the rename fails, and no temporary file stays.
  fs::create_directory(dir + "/in-the-way");
  EXPECT_FALSE(files.writeAtomically(dir + "/in-the-way", "x"));
  // The write makes no parent folders: without createDirectories first it fails.
  EXPECT_FALSE(files.writeAtomically(dir + "/missing/f", "x"));
  std::vector<std::string> names;
  // The iterator leaves out only "." and "..", so a hidden temporary file would show up here too.
  // Its order is unspecified, hence the sort.
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"f", "in-the-way"}));
}

TEST(Files, AttributesHaveNanosecondsAndDoNotFollowLinks) {
  testing::TempHome home;
  auto& files = shared<FileSystem>();
  const auto file = testing::TempHome::write(home.path() / "f", "12345");
  timespec times[2] = {{1'700'000'000, 123'456'789}, {1'700'000'000, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  auto attributes = files.attributes(file);
  ASSERT_TRUE(attributes);
  EXPECT_EQ(attributes->size, 5);
  EXPECT_EQ(attributes->modified, (Date{1'700'000'000, 123'456'789}));
  fs::create_symlink(file, home.path() / "link");
  // A link's own size is the length of the path it holds, which is longer than the 5 bytes of the
  // file it points to.
  EXPECT_NE(files.attributes((home.path() / "link").string())->size, 5);
  // The expected path is canonical as well, since the temporary home may itself lie behind a link.
  EXPECT_EQ(files.resolvingSymlinks((home.path() / "link").string()), fs::canonical(file).string());
  EXPECT_FALSE(files.attributes((home.path() / "none").string()));
  EXPECT_FALSE(files.read((home.path() / "none").string()));
  EXPECT_FALSE(files.remove((home.path() / "none").string()));
}

// The identity of a read is that of the file read, links followed, and
// tells a file renamed over it, a rewrite of another length and a change
// of its times apart.
TEST(Files, AReadGivesTheIdentityOfTheFileItRead) {
  testing::TempHome home;
  auto& files = shared<FileSystem>();
  const auto file = testing::TempHome::write(home.path() / "f", "12345");
  fs::create_symlink(file, home.path() / "link");
  std::string bytes;
  std::optional<FileIdentity> read;
  // The reader asks for room once it knows a size, and writes straight into the string's memory.
  auto room = [&](std::size_t size) {
    bytes.resize(size);
    return bytes.data();
  };
  ASSERT_TRUE(files.readRegularInto((home.path() / "link").string(), 100, Links::follow, room, &read));
  EXPECT_EQ(bytes, "12345");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size, 5);
  EXPECT_EQ(files.identity(file), read);
  EXPECT_EQ(files.identity((home.path() / "link").string()), read);

  // The same 5 bytes under another inode: both files exist at once before the rename, so their
  // inodes differ, and size alone could not tell them apart.
  const auto other = testing::TempHome::write(home.path() / "g", "12345");
  fs::rename(other, file);
  EXPECT_NE(files.identity(file)->inode, read->inode);
  const auto renamed = files.identity(file);
  testing::TempHome::write(file, "123456");
  EXPECT_NE(files.identity(file), renamed);
  const auto rewritten = files.identity(file);
  // A time long past cannot equal the one the rewrite just left, while inode and length stay as
  // they were.
  timespec times[2] = {{1'700'000'000, 1}, {1'700'000'000, 1}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_NE(files.identity(file), rewritten);
  EXPECT_FALSE(files.identity((home.path() / "none").string()));
}

// Only a regular file within the limit is read; nothing else is even opened
// in a way that could wait (a FIFO without a writer would hang this test).
TEST(Files, RegularReadTakesOnlyRegularFilesWithinTheLimit) {
  testing::TempHome home;
  auto& files = shared<FileSystem>();
  const fs::path dir = home.path();
  testing::TempHome::write(dir / "abc", "abc");
  testing::TempHome::write(dir / "empty", "");
  fs::create_symlink(dir / "abc", dir / "link");
  // The limit is inclusive: 3 bytes pass at 3, and at 2 the read gives nothing rather than the
  // first 2 bytes. An empty file gives an empty string, which is not the same as no value.
  const struct {
    const char* name;
    std::size_t limit;
    Links links;
    std::optional<std::string> content;
  } cases[] = {
      {"abc", 3, Links::refuse, "abc"},         {"abc", 2, Links::refuse, std::nullopt},
      {"empty", 0, Links::refuse, ""},          {"link", 3, Links::follow, "abc"},
      {"link", 3, Links::refuse, std::nullopt}, {"none", 3, Links::follow, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files.readRegular((dir / c.name).string(), c.limit, c.links), c.content)
        << c.name << " within " << c.limit;
  }
  for (const auto& item : testing::hostileItems(std::uintmax_t{1} << 30)) {
    const fs::path path = dir / "hostile";
    // Each item takes the same path, so the one before has to go first, even if it is a folder.
    fs::remove_all(path);
    item.make(path);
    for (const Links links : {Links::follow, Links::refuse}) {
      EXPECT_FALSE(files.readRegular(path.string(), 1 << 20, links)) << item.name;
    }
  }
}

TEST(Files, AFailedWriteSaysWhy) {
  testing::TempHome home;
  std::string why;
  EXPECT_FALSE(
      shared<FileSystem>().writeAtomically((home.path() / "missing/f").string(), "x", &why));
  // This is the C library's text for ENOENT, here from the missing parent folder.
  EXPECT_EQ(why, "No such file or directory");
}

}  // namespace
}  // namespace ov::platform
