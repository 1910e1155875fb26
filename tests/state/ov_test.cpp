// The constants, locations and text tests shared with the companion app.
#include <gtest/gtest.h>

#include "platform/fake/failing_files.h"
#include "platform/service.h"
#include "state/ov.h"
#include "state/shared_state.h"
#include "support/temp_home.h"

namespace ov {
namespace {

using platform::FileUrl;

TEST(OV, NamesComeFromTheBuildSettings) {
  EXPECT_EQ(OV::group(), "ORVALUNE01.org.orvalune.app");
  EXPECT_EQ(OV::changed(), "org.orvalune.app.changed");
  EXPECT_EQ(OV::look(), "org.orvalune.app.look");
  EXPECT_EQ(OV::scheme, "orvalune");
  // Only the number of extensions is pinned here, so swapping one for another would pass this
  // line.
  EXPECT_EQ(OV::audio().size(), 9u);
}

// The part after the last dot decides, so "song.mp3.zip" is judged as zip and refused. A slash at
// the end does not hide the extension of "Album.flac/", while ".wav" is a name with no extension
// at all.
TEST(OV, IsAudioJudgesTheLastExtensionInAnyCase) {
  const struct {
    const char* path;
    bool audio;
  } cases[] = {
      {"/m/Take 1.WAV", true},    {"/m/demo.Mp3", true},    {"/m/loop.aiff", true},
      {"/m/voice.m4a", true},     {"/m/mix.opus", true},    {"/m/clip.mp4", false},
      {"/m/old.aifc", false},     {"/m/notes.txt", false},  {"/m/noextension", false},
      {"/m/song.mp3.zip", false}, {"/m/Album.flac/", true}, {"/m/.wav", false},
      {"/m/trailing.", false},    {"/m/Ünïcode.OGG", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OV::isAudio(FileUrl::fromPath(c.path)), c.audio) << c.path;
  }
}

// Case is ignored, but the match must end at a whole path component: "/INCOMING/Take 3" is inside,
// "/incomings" and "/incoming2/x" are not. The prefix has to start at the root, so "incoming"
// without its slash is refused too.
TEST(OV, InInboxIsTheInboxOrBelowIt) {
  const struct {
    const char* path;
    bool inbox;
  } cases[] = {
      {"/incoming", true},          {"/Incoming", true},   {"/INCOMING/Take 3", true},
      {"/incoming/", true},         {"/incomings", false}, {"/incoming2/x", false},
      {"/archive/incoming", false}, {"incoming", false},   {"", false},
      {"/\u0130ncoming", false},  // dotted capital I lowers to i plus a combining dot
      {"/incoming/\u00e9", true},   {"/incoming\u0301/x", false},
      {"/incoming/\u0301x", false},  // the mark attaches to the "/": no whole prefix
      {"/Incoming/\u212a", true},    {"/incominG\t", false},
  };
  for (const auto& c : cases) EXPECT_EQ(OV::inInbox(c.path), c.inbox) << c.path;
}

TEST(OV, HomeFallsBackToTheLibraryFolderAndCreatesNothing) {
  testing::TempHome home;
  const std::string expected = (home.container()).string();
  EXPECT_EQ(OV::home(), expected);
  EXPECT_EQ(OV::looking(), expected + "/looking.json");
  EXPECT_EQ(OV::lookingLists(), expected + "/looking.d");
  EXPECT_EQ(SharedState::url(), expected + "/state.json");
  // Checked last, after every path above has been asked for, so a getter that made its folder on
  // the way would show here.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "Library"));
}

TEST(OV, HomeIsThePlatformsContainerWhenThereIsOne) {
  testing::TempHome home;
  platform::fake::FailingFileSystem files;
  files.container = "/containers/group";
  // Declared after `files`, so it is destroyed first and never outlives the file system it refers
  // to.
  platform::Installed<platform::FileSystem> installed(files);
  EXPECT_EQ(OV::home(), "/containers/group");
  EXPECT_EQ(OV::looking(), "/containers/group/looking.json");
  EXPECT_EQ(OV::lookingLists(), "/containers/group/looking.d");
}

}  // namespace
}  // namespace ov
