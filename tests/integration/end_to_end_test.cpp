// The real programs on a private session bus: the host stand-in, the
// companion stand-in and the URL handler that GIO starts.
#include <gtest/gtest.h>

#include <thread>

#include "integration/program_fixture.h"

namespace ov {
namespace {

using testing::ChildProcess;
using testing::kBin;
using testing::TempHome;

using EndToEnd = testing::ProgramFixture;

TEST_F(EndToEnd, ASavedStateReachesTheHostAndBadgesItsShownFolder) {
  auto finder = host();
  ASSERT_EQ(startup.size(), 2u);
  EXPECT_EQ(startup[0], R"({"call":"setDirectoryURLs","urls":["file:///","file:///Volumes/"]})");
  EXPECT_NE(startup[1].find(R"("call":"setBadgeImage","id":"on","label":"On orvalune")"),
            std::string::npos);
  // A folder as the driver may give it, without the trailing "/".
  finder->writeLine(R"({"msg":"begin","url":"file://)" + music("..") + "/Music\"}");
  EXPECT_EQ(sync(*finder, "shown"),
            std::vector<std::string>{R"({"call":"post","name":"org.orvalune.app.look"})"});

  auto saved = companion({"save"}, state({music("a.wav"), music("sub/b.wav"), "/Other/c.wav"}));
  ASSERT_EQ(saved.status, 0) << saved.err;
  auto badge = finder->readUntil("setBadgeIdentifier");
  ASSERT_TRUE(badge);
  EXPECT_EQ(*badge,
            R"({"call":"setBadgeIdentifier","id":"on","url":"file://)" + music("a.wav") + "\"}");
  EXPECT_TRUE(sync(*finder, "after").empty());

  // The upload goes away: its badge goes too, and only its badge.
  ASSERT_EQ(companion({"save"}, state({})).status, 0);
  badge = finder->readUntil("setBadgeIdentifier");
  ASSERT_TRUE(badge);
  EXPECT_EQ(*badge,
            R"({"call":"setBadgeIdentifier","id":"","url":"file://)" + music("a.wav") + "\"}");
  finder->closeInput();
  EXPECT_EQ(finder->wait(), 0);
}

// A new state is read off the main loop: a ping given behind a badge request
// that must wait for the load is answered before it, and the request and a
// sync then come in their order.  The new state is put in place unannounced,
// so that the badge request itself starts the load: a change notification
// could start it early enough to finish before the lines arrive.
TEST_F(EndToEnd, APingIsAnsweredWhileANewStateLoads) {
  ASSERT_EQ(companion({"save"}, state({})).status, 0);
  auto finder = host();
  EXPECT_TRUE(sync(*finder, "started").empty());
  std::vector<std::string> uploads;
  for (int i = 0; i < 2000; ++i) uploads.push_back(music("take " + std::to_string(i) + ".wav"));
  const auto stateFile = home.container() / "state.json";
  const auto written = TempHome::write(home.path() / "new-state.json", state(uploads));
  std::filesystem::last_write_time(
      written, std::filesystem::last_write_time(stateFile) + std::chrono::seconds(1));
  std::filesystem::rename(written, stateFile);
  // One write of less than a pipe's atomic size: the host reads the three
  // lines at once, before the load can come back.
  finder->write(R"({"msg":"badge","url":"file://)" + music("take%201999.wav") + "\"}\n" +
                R"({"msg":"ping"})" + "\n" + R"({"msg":"sync","id":"loaded"})" + "\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(finder->readUntil(R"({"event":"synced","id":"loaded"})", &lines));
  ASSERT_EQ(lines.size(), 2u) << finder->errors();
  EXPECT_EQ(lines[0], R"({"event":"pong"})");
  EXPECT_EQ(lines[1], R"({"call":"setBadgeIdentifier","id":"on","url":"file://)" +
                          music("take%201999.wav") + "\"}");
  finder->closeInput();
  EXPECT_EQ(finder->wait(), 0);
}

TEST_F(EndToEnd, AShownFolderReachesAListeningCompanion) {
  ASSERT_EQ(companion({"save"}, state({})).status, 0);  // makes the container
  ChildProcess listener({kBin + "/orvalune-companion", "listen"}, env);
  ASSERT_TRUE(listener.readUntil("\"event\":\"ready\""));
  auto finder = host();
  finder->writeLine(R"({"msg":"begin","url":"file://)" + music() + "\"}");
  auto first = listener.readUntil("\"notification\"");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, R"({"notification":"look","looking":[")" +
                        music().substr(0, music().size() - 1) + "\"]}");
  // The second folder only once the first was told: on a busy machine the
  // host may read both lines at once and tell the two in one write.
  finder->writeLine(R"({"msg":"begin","url":"file:///"})");
  auto second = listener.readUntil("\"notification\"");
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, R"({"notification":"look","looking":["/",")" +
                         music().substr(0, music().size() - 1) + "\"]}");
  ASSERT_EQ(companion({"post", "changed"}).status, 0);
  EXPECT_EQ(listener.readUntil("\"notification\""), R"({"notification":"changed"})");
}

TEST_F(EndToEnd, AChosenItemArrivesInTheCompanionsLogThroughTheUrlHandler) {
  auto registered = companion({"register"});
  ASSERT_EQ(registered.status, 0) << registered.err;
  ASSERT_EQ(companion({"save"}, state({})).status, 0);
  auto finder = host();
  const std::string file = music("Rain 2.wav");
  finder->writeLine(R"({"msg":"menu","kind":0,"selection":["file://)" + music("Rain%202.wav") +
                    "\"]}");
  auto menu = finder->readUntil("\"event\":\"menu\"");
  ASSERT_TRUE(menu);
  const std::string library = R"({"title":"Library","enabled":true,"image":null,"tag":)";
  const auto at = menu->find(library);
  ASSERT_NE(at, std::string::npos) << *menu;
  const std::string tag =
      menu->substr(at + library.size(), menu->find(',', at + library.size()) - at - library.size());
  EXPECT_EQ(tag, "0");
  finder->writeLine(R"({"msg":"run","tag":)" + tag + "}");
  auto opened = finder->readUntil("openURL");
  ASSERT_TRUE(opened);
  EXPECT_NE(opened->find("orvalune://run?id="), std::string::npos);

  const auto log = home.container() / "asks.log";
  for (int i = 0; i < 200 && !std::filesystem::exists(log); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(std::filesystem::exists(log)) << finder->errors();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(TempHome::read(log), "orvalune://upload?to=&f=" + music("Rain%202.wav") + "\n");
  EXPECT_TRUE(std::filesystem::is_empty(home.container() / "asks"));
}

TEST_F(EndToEnd, TheHostReportsBadLinesAndGoesOn) {
  auto finder = host();
  const char* lines[] = {
      "not json",
      "[1]",
      R"({"msg":"fly"})",
      R"({"msg":"begin","url":"http://x/"})",
      R"({"msg":"menu","kind":0.5})",
      R"({"msg":"menu","kind":0,"selection":["file:///a.wav",7]})",
      R"({"msg":"run"})",
  };
  for (const char* line : lines) finder->writeLine(line);
  EXPECT_TRUE(sync(*finder, "end").empty());
  finder->closeInput();
  EXPECT_EQ(finder->wait(), 0);
  const std::string errors = finder->errors();
  for (std::size_t i = 1; i <= std::size(lines); ++i) {
    EXPECT_NE(errors.find("orvalune-finder: line " + std::to_string(i) + ": "), std::string::npos)
        << errors;
  }
}

TEST_F(EndToEnd, TheCompanionRefusesAnInvalidStateAndWritesNothing) {
  auto refused =
      companion({"save"}, R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"busy":[],
    "uploads":[{"file":"/a","size":1.5,"mtime":1,"path":"/p","link":"l","at":1}]})");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "orvalune-companion: save: not a valid state: uploads[0].size: not a whole "
            "number that fits 64 bits\n");
  EXPECT_FALSE(std::filesystem::exists(home.container()));
  auto home = companion({"home"});
  EXPECT_EQ(home.out, this->home.container().string() + "\n");
  auto none = companion({"take", "orvalune://run?id=../state.json"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(companion({"frobnicate"}).status, 1);
}

}  // namespace
}  // namespace ov
