// Delivery: one file per ask in the box, holding exactly the ask's URL, and
// one run URL per file that was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "asks/ask.h"
#include "platform/fake/failing_files.h"
#include "platform/fake/recording_workspace.h"
#include "platform/service.h"
#include "platform/uuid.h"
#include "support/temp_home.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using platform::Installed;
using platform::Workspace;

class AskSend : public ::testing::Test {
 protected:
  fs::path box() const { return home.container() / "asks"; }

  // The names of what lies in a folder, sorted; none when it is missing.
  static std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing)) {
      out.push_back(entry.path().filename());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  testing::TempHome home;
  platform::fake::RecordingWorkspace workspace;
  Installed<Workspace> installed{workspace};
};

TEST_F(AskSend, BoxIsTheAsksFolderOfTheContainer) { EXPECT_EQ(Ask::box(), box().string()); }

TEST_F(AskSend, EachSendLeavesOneFileWithTheUrlAndOpensItsRunUrl) {
  const Ask asks[] = {
      Ask::upload({"/x/a.wav"}, ""),
      Ask::signIn(),
      Ask::upload({"/x/a.wav"}, ""),  // the same ask again gets its own file
      Ask::version("/M\u00fcsik/Rain 2.wav", "/Demos/a+b&c=d#e%f"),
      Ask::newFolder({"", "/a\nb", "/a\nb"}, true),
      Ask::copy(""),
  };
  std::set<std::string> seen;
  for (std::size_t i = 0; i < std::size(asks); ++i) {
    asks[i].send();
    ASSERT_EQ(workspace.opened.size(), i + 1) << "ask " << i;
    const std::string& run = workspace.opened.back();
    ASSERT_TRUE(run.starts_with("orvalune://run?id=")) << run;
    const std::string id = run.substr(run.find('=') + 1);
    // A canonical upper-case UUID names the file, and no other file came.
    EXPECT_TRUE(platform::isUuid(id)) << id;
    EXPECT_TRUE(std::none_of(id.begin(), id.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        << id;
    EXPECT_TRUE(seen.insert(id).second) << id;
    EXPECT_EQ(names(box()), std::vector<std::string>(seen.begin(), seen.end())) << "ask " << i;
    EXPECT_EQ(testing::TempHome::read(box() / id), asks[i].url()) << "ask " << i;
    EXPECT_EQ(fs::status(box() / id).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(AskSend, TheFileHoldsTheUrlByteForByte) {
  Ask::upload({"/x/a.wav"}, "").send();
  Ask::signIn().send();
  ASSERT_EQ(workspace.opened.size(), 2u);
  const std::string first = workspace.opened[0].substr(workspace.opened[0].find('=') + 1);
  const std::string second = workspace.opened[1].substr(workspace.opened[1].find('=') + 1);
  EXPECT_EQ(testing::TempHome::read(box() / first), "orvalune://upload?to=&f=/x/a.wav");
  EXPECT_EQ(testing::TempHome::read(box() / second), "orvalune://signin");
}

TEST_F(AskSend, MissingFoldersAreMadeForTheOwnerOnly) {
  ASSERT_FALSE(fs::exists(home.path() / "Library"));
  Ask::signIn().send();
  for (const fs::path& folder : {home.path() / "Library", home.container(), box()}) {
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }
  EXPECT_EQ(names(box()).size(), 1u);
}

TEST_F(AskSend, AnExistingBoxIsUsedAsItIs) {
  testing::TempHome::write(box() / "earlier", "kept");
  fs::permissions(box(), fs::perms::owner_all | fs::perms::group_read);
  Ask::signIn().send();
  EXPECT_EQ(testing::TempHome::read(box() / "earlier"), "kept");
  EXPECT_EQ(names(box()).size(), 2u);
  EXPECT_EQ(fs::status(box()).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read);
}

TEST_F(AskSend, AnUnansweredRunUrlLeavesTheFileAndTheNextSendWorks) {
  workspace.answer = false;
  Ask::pick("/a.wav").send();
  workspace.answer = true;
  Ask::pick("/b.wav").send();
  EXPECT_EQ(workspace.opened.size(), 2u);
  EXPECT_EQ(names(box()).size(), 2u);
}

TEST_F(AskSend, AFailedWriteOpensNothingAndLeavesNothing) {
  platform::fake::FailingFileSystem files;
  Installed<platform::FileSystem> installedFiles(files);
  files.failWrite = true;
  Ask::signIn().send();
  EXPECT_EQ(files.writes, 1);
  EXPECT_TRUE(workspace.opened.empty());
  EXPECT_TRUE(names(box()).empty());
}

// A real failure: a file stands where the box should be, so the folder
// cannot be made and the write finds no folder to put its temporary in.
TEST_F(AskSend, ABoxThatIsAFileOpensNothing) {
  testing::TempHome::write(box(), "not a folder");
  Ask::copy("/a.wav").send();
  EXPECT_TRUE(workspace.opened.empty());
  EXPECT_EQ(names(home.container()), std::vector<std::string>{"asks"});
  EXPECT_EQ(testing::TempHome::read(box()), "not a folder");
}

// Through a link, the ask would land where the link points and still be
// announced: a box that is not a real folder takes nothing.
TEST_F(AskSend, ABoxThatIsALinkTakesNothingAndOpensNothing) {
  const fs::path target = home.path() / "target";
  fs::create_directories(target);
  fs::create_directories(home.container());
  for (const fs::path& to : {target, home.path() / "missing"}) {
    fs::remove(box());
    fs::create_directory_symlink(to, box());
    Ask::signIn().send();
    EXPECT_TRUE(workspace.opened.empty()) << to;
    EXPECT_TRUE(fs::is_empty(target)) << to;
    EXPECT_TRUE(fs::is_symlink(box())) << to;
  }
}

// The box is made at each send, but a failure to make it does not matter
// when it is already there.
TEST_F(AskSend, AFailedFolderCreationIsIgnored) {
  platform::fake::FailingFileSystem files;
  Installed<platform::FileSystem> installedFiles(files);
  files.failCreate = true;
  Ask::signIn().send();
  EXPECT_TRUE(workspace.opened.empty());
  fs::create_directories(box());
  Ask::signIn().send();
  EXPECT_EQ(workspace.opened.size(), 1u);
  EXPECT_EQ(names(box()).size(), 1u);
}

}  // namespace
}  // namespace ov
