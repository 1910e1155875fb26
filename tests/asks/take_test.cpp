// Pickup: which ask files are taken, which are discarded, and that nothing
// but a UUID ever names a file.
#include <gtest/gtest.h>

#include <filesystem>

#include "asks/ask.h"
#include "platform/fake/failing_files.h"
#include "platform/fake/manual_clock.h"
#include "platform/files.h"
#include "platform/service.h"
#include "support/hostile_items.h"
#include "support/temp_home.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using platform::Installed;

constexpr const char* kId = "0C4A1B9E-5D2F-4E61-9A3B-7F0D2C8E6B15";
constexpr const char* kOtherId = "9F86D081-884C-4D63-9A2F-0B1C2D3E4F50";

std::string runUrl(std::string_view id) { return "orvalune://run?id=" + std::string(id); }

// Passes every call through to the real file system and keeps the paths it
// was given, to show which ones reached it.
class PathRecordingFileSystem final : public platform::FileSystem {
 public:
  std::optional<std::string> read(const std::string& p) override { return real(p).read(p); }
  std::optional<std::string> readRegular(const std::string& p, std::size_t limit,
                                         platform::Links links) override {
    return real(p).readRegular(p, limit, links);
  }
  std::optional<platform::FileAttributes> attributes(const std::string& p) override {
    return real(p).attributes(p);
  }
  std::string resolvingSymlinks(const std::string& p) override {
    return real(p).resolvingSymlinks(p);
  }
  bool createDirectories(const std::string& p) override { return real(p).createDirectories(p); }
  bool writeAtomically(const std::string& p, std::string_view bytes,
                       std::string* why = nullptr) override {
    return real(p).writeAtomically(p, bytes, why);
  }
  bool replaceUnderLock(const std::string& p, std::string_view temporary,
                        std::string_view bytes) override {
    return real(p).replaceUnderLock(p, temporary, bytes);
  }
  bool remove(const std::string& p) override { return real(p).remove(p); }
  std::string homeDirectory() override { return base().homeDirectory(); }
  std::string currentDirectory() override { return base().currentDirectory(); }
  std::optional<std::string> groupContainer(std::string_view group) override {
    return base().groupContainer(group);
  }

  std::vector<std::string> paths;

 private:
  static platform::FileSystem& base() { return platform::platformDefault<platform::FileSystem>(); }
  platform::FileSystem& real(const std::string& path) {
    paths.push_back(path);
    return base();
  }
};

class AskTake : public ::testing::Test {
 protected:
  fs::path box() const { return home.container() / "asks"; }

  // Puts an ask file into the box and sets the clock to `age` seconds after
  // the modification time that the file system gave it.
  fs::path put(const std::string& name, const std::string& content, double age = 0) {
    const fs::path file = testing::TempHome::write(box() / name, content);
    const auto attributes = platform::platformDefault<platform::FileSystem>().attributes(file);
    EXPECT_TRUE(attributes && attributes->modified);
    clock.current = attributes->modified.value_or(platform::Date{});
    clock.advance(age);
    return file;
  }

  testing::TempHome home;
  platform::fake::ManualClock clock;
  Installed<platform::Clock> installed{clock};
};

TEST_F(AskTake, TakesFreshAsksAndRemovesEveryFileItLookedAt) {
  const std::string upload = "orvalune://upload?to=&f=/x/a.wav";
  const struct {
    std::string content;
    double age;
    std::optional<Ask> ask;
  } cases[] = {
      {upload, 0, Ask::upload({"/x/a.wav"}, "")},
      {"orvalune://signin", 60, Ask::signIn()},
      {upload, 119.999999999, Ask::upload({"/x/a.wav"}, "")},
      {upload, -3600, Ask::upload({"/x/a.wav"}, "")},  // written in the future
      {upload, 120, std::nullopt},
      {upload, 120.5, std::nullopt},
      {upload, 86400, std::nullopt},
      {"", 0, std::nullopt},
      {"not a url", 0, std::nullopt},
      {upload + "\n", 0, std::nullopt},  // the text is not trimmed
      {" orvalune://signin", 0, std::nullopt},
      {"orvalune://copy?f=/a b.wav", 0, std::nullopt},
      {"orvalune://copy?f=/\xc3\xa4.wav", 0, std::nullopt},
      {"\xff\xfe"
       "orvalune://signin",
       0, std::nullopt},
      {"\xef\xbb\xbforvalune://signin", 0, std::nullopt},  // a byte-order mark
      {"https://upload?to=&f=/x/a.wav", 0, std::nullopt},
      {"orvalune://run?id=0C4A1B9E-5D2F-4E61-9A3B-7F0D2C8E6B15", 0, std::nullopt},
      {"orvalune://Upload?to=&f=/x/a.wav", 0, std::nullopt},
      {"orvalune:upload", 0, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const fs::path file = put(kId, cases[i].content, cases[i].age);
    EXPECT_EQ(Ask::take(runUrl(kId)), cases[i].ask) << "case " << i;
    EXPECT_FALSE(fs::exists(file)) << "case " << i;
  }
}

// Only a regular file in the box counts.  A link is not followed, even to a
// fresh ask; whatever stands under the id goes, and what a link pointed to
// stays.
TEST_F(AskTake, AnythingButARegularFileGivesNothingAndIsRemoved) {
  const fs::path ask = testing::TempHome::write(home.path() / "ask", "orvalune://signin");
  const fs::path file = box() / kId;
  auto items = testing::hostileItems(std::uintmax_t{65} << 20);
  items.push_back({"link to a fresh ask", [&](const fs::path& p) { fs::create_symlink(ask, p); }});
  for (const auto& item : items) {
    put(kOtherId, "");  // makes the box and sets the clock to now
    item.make(file);
    EXPECT_FALSE(Ask::take(runUrl(kId))) << item.name;
    // A folder is the one thing that cannot simply be removed.
    EXPECT_EQ(fs::exists(fs::symlink_status(file)), item.name == std::string("folder"))
        << item.name;
    fs::remove_all(file);
  }
  EXPECT_EQ(testing::TempHome::read(ask), "orvalune://signin");
}

TEST_F(AskTake, AnAskIsTakenOnce) {
  put(kId, "orvalune://pick?f=/a.wav");
  EXPECT_EQ(Ask::take(runUrl(kId)), Ask::pick("/a.wav"));
  EXPECT_FALSE(Ask::take(runUrl(kId)));
}

TEST_F(AskTake, AMissingFileGivesNothingAndCreatesNothing) {
  EXPECT_FALSE(Ask::take(runUrl(kId)));
  EXPECT_FALSE(fs::exists(home.path() / "Library"));
}

// Rows whose id is no UUID text: nothing reaches the file system, and the
// files that the id might have named are all still there.
TEST_F(AskTake, AnIdThatIsNoUuidTouchesNothing) {
  const std::string lower = "0c4a1b9e-5d2f-4e61-9a3b-7f0d2c8e6b15";
  const std::string runs[] = {
      "orvalune://run",
      "orvalune://run?",
      "orvalune://run?id",
      "orvalune://run?id=",
      "orvalune://run?id&id=" + std::string(kId),  // the first "id" has no value
      "orvalune://run?ID=" + std::string(kId),
      "orvalune://run?x=" + std::string(kId),
      "orvalune://run?id=../state.json",
      "orvalune://run?id=..%2Fstate.json",
      "orvalune://run?id=%2E%2E%2Fstate.json",
      "orvalune://run?id=0C4A1B9E5D2F4E619A3B7F0D2C8E6B15",
      "orvalune://run?id=%7B" + std::string(kId) + "%7D",
      "orvalune://run?id=" + std::string(kId) + "%20",
      "orvalune://run?id=" + std::string(kId) + "0",
      "orvalune://run?id=" + std::string(kId).substr(0, 35),
      "orvalune://run?id=0C4A1B9E-5D2F-4E61-9A3B-7F0D2C8E6B1G",
      "orvalune://run?id=0C4A1B9E-5D2F-4E61-9A3B_7F0D2C8E6B15",
      "orvalune://run?id=" + std::string(kId) + "/../../state.json",
      "orvalune://run?id=" + std::string(kId) + " ",  // no URL
      "orvalune://run?id=" + std::string(kId) + "%zz",
      "orvalune://run#id=" + std::string(kId),
      "orvalune://run/" + std::string(kId),
      "",
  };
  const fs::path state = testing::TempHome::write(home.container() / "state.json", "{}");
  const fs::path named = put(kId, "orvalune://signin");
  put(lower, "orvalune://signin");
  PathRecordingFileSystem files;
  Installed<platform::FileSystem> installedFiles(files);
  for (const std::string& run : runs) {
    EXPECT_FALSE(Ask::take(run)) << run;
    EXPECT_TRUE(files.paths.empty()) << run << " reached " << files.paths.front();
    files.paths.clear();
  }
  EXPECT_TRUE(fs::exists(state));
  EXPECT_TRUE(fs::exists(named));
  EXPECT_TRUE(fs::exists(box() / lower));
}

TEST_F(AskTake, TheRunUrlOnlyCarriesTheId) {
  const struct {
    std::string run;
    std::string taken;  // the file that goes
  } cases[] = {
      // The id is used as received, in either letter case.
      {runUrl(kId), kId},
      {runUrl("0c4a1b9e-5d2f-4e61-9a3b-7f0d2c8e6b15"), "0c4a1b9e-5d2f-4e61-9a3b-7f0d2c8e6b15"},
      // Scheme and host are not looked at; other items are ignored.
      {"https://example.org/any/path?x=1&id=" + std::string(kId), kId},
      {"ORVALUNE://Run?id=" + std::string(kId) + "#frag", kId},
      // Only the first "id" counts.
      {"orvalune://run?id=" + std::string(kOtherId) + "&id=" + kId, kOtherId},
      // The id is decoded like any value.
      {"orvalune://run?id=%30C4A1B9E-5D2F-4E61-9A3B-7F0D2C8E6B15", kId},
  };
  for (const auto& c : cases) {
    const std::string lower = "0c4a1b9e-5d2f-4e61-9a3b-7f0d2c8e6b15";
    put(kId, "orvalune://copy?f=/a.wav");
    put(kOtherId, "orvalune://copy?f=/b.wav");
    put(lower, "orvalune://copy?f=/c.wav");
    const std::string file = c.taken == kId ? "/a.wav" : c.taken == kOtherId ? "/b.wav" : "/c.wav";
    EXPECT_EQ(Ask::take(c.run), Ask::copy(file)) << c.run;
    for (const std::string& name : {std::string(kId), std::string(kOtherId), lower}) {
      EXPECT_EQ(fs::exists(box() / name), name != c.taken) << c.run << ": " << name;
    }
    fs::remove_all(box());
  }
}

// Where the file cannot be examined or read, the ask is lost but the file
// still goes.
TEST_F(AskTake, AFileThatCannotBeReadIsStillRemoved) {
  platform::fake::FailingFileSystem files;
  Installed<platform::FileSystem> installedFiles(files);
  for (const bool attributesFail : {true, false}) {
    files.failAttributes = attributesFail;
    files.failRead = !attributesFail;
    const fs::path file = put(kId, "orvalune://signin");
    EXPECT_FALSE(Ask::take(runUrl(kId))) << attributesFail;
    EXPECT_FALSE(fs::exists(file)) << attributesFail;
  }
}

// A file's own date, not the clock's, decides: two files read against the
// same clock can differ.
TEST_F(AskTake, AgeIsMeasuredFromTheFilesModificationTime) {
  const fs::path older = put(kOtherId, "orvalune://signin");
  fs::last_write_time(older, fs::last_write_time(older) - std::chrono::seconds(200));
  put(kId, "orvalune://signin", 100);
  EXPECT_FALSE(Ask::take(runUrl(kOtherId)));
  EXPECT_EQ(Ask::take(runUrl(kId)), Ask::signIn());
}

}  // namespace
}  // namespace ov
