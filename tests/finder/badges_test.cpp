// Badge requests and badge synchronisation on a change of state.
#include "finder/finder_fixture.h"

namespace ov {
namespace {

using Badges = testing::FinderFixture;

// A requested badge needs an upload that is an audio file and not stale. The controller call
// repeats the URL as it was given, while the set of badged files keeps the standard form.
TEST_F(Badges, RequestsBadgeOnlyConfirmedAudioFilesAsGiven) {
  writeState(R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"busy":[],"uploads":[
    {"file":"/M/a.wav","size":1,"mtime":1,"path":"/p","link":"l","at":1},
    {"file":"/M/notes.txt","size":1,"mtime":1,"path":"/p","link":"l","at":1},
    {"file":"/M/stale.wav","size":1,"mtime":1,"path":"/p","link":"l","at":1,"stale":true}]})");
  auto finder = start();
  const struct {
    const char* url;
    const char* call;  // nullptr: no call
  } cases[] = {
      {"file:///M/notes.txt", nullptr},
      {"file:///M/stale.wav", nullptr},
      {"file:///M/other.wav", nullptr},
      {"file:///M/a.wav", "badge 'on' file:///M/a.wav"},
      {"file:///M/x/../a.wav", "badge 'on' file:///M/x/../a.wav"},
  };
  for (const auto& c : cases) {
    controller.calls.clear();
    finder->requestBadgeIdentifier(url(c.url));
    EXPECT_EQ(controller.calls,
              c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{})
        << c.url;
  }
  // Two requests led to a call, yet one entry remains: /M/x/../a.wav standardises to /M/a.wav, so
  // both spellings share it. The three refused files leave nothing behind.
  EXPECT_EQ(finder->badged().urls(), std::unordered_set<platform::FileUrl>{url("file:///M/a.wav")});
}

// Unlike a request, a change also badges b.txt: being uploaded and lying directly in a shown
// folder is enough here. /M/sub/c.wav lies one level too deep and /Other is not shown, so neither
// gets a call.
TEST_F(Badges, ChangedBadgesOnlyTheDifferenceInShownFolders) {
  auto finder = start();
  finder->beginObservingDirectory(url("file:///M/"));
  finder->beginObservingDirectory(url("file:///N/"));
  controller.calls.clear();
  const struct {
    const char* what;
    std::vector<std::string> uploads;
    std::vector<std::string> calls;  // sorted
  } steps[] = {
      {"first uploads",
       {"/M/a.wav", "/M/b.txt", "/M/sub/c.wav", "/Other/d.wav", "/N/e f.wav"},
       {"badge 'on' file:///M/a.wav", "badge 'on' file:///M/b.txt",
        "badge 'on' file:///N/e%20f.wav"}},
      {"nothing altered",
       {"/M/a.wav", "/M/b.txt", "/M/sub/c.wav", "/Other/d.wav", "/N/e f.wav"},
       {}},
      // A stored path is compared as it stands: "/M/./h.wav" names no file shown.
      {"one removed, one added",
       {"/M/a.wav", "/M/b.txt", "/M/g.wav", "/M/./h.wav"},
       {"badge '' file:///N/e%20f.wav", "badge 'on' file:///M/g.wav"}},
      {"all gone",
       {},
       {"badge '' file:///M/a.wav", "badge '' file:///M/b.txt", "badge '' file:///M/g.wav"}},
  };
  std::int64_t date = 1'700'000'000;
  // The steps build on each other: each expects just the difference from the badges the previous
  // step left. The third drops "e f.wav" and adds g.wav, so a.wav and b.txt get no call.
  for (const auto& step : steps) {
    writeState(stateWithUploads(step.uploads), ++date);
    controller.calls.clear();
    // The fixture's background runs a load inside the call that starts it, so the badge calls are
    // recorded by the time this returns. Sorting then makes the comparison independent of the
    // order in which they went out.
    center.deliver("org.orvalune.app.changed");
    std::sort(controller.calls.begin(), controller.calls.end());
    EXPECT_EQ(controller.calls, step.calls) << step.what;
  }
}

TEST_F(Badges, ChangedGivesEachConfirmedFileOneCall) {
  auto finder = start();
  finder->beginObservingDirectory(url("file:///M/"));
  auto upload = [](const std::string& file, bool stale = false) {
    return R"({"file":")" + file + R"(","size":1,"mtime":1,"path":"/p","link":"l","at":1)" +
           (stale ? R"(,"stale":true})" : "}");
  };
  // Listed twice; stale only; fresh, then stale; composed and decomposed
  // (two files to the file system); a path in standard form and one that
  // standardises to it.
  writeState(R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"busy":[],"uploads":[)" +
                 upload("/M/a.wav") + "," + upload("/M/a.wav") + "," + upload("/M/s.wav", true) +
                 "," + upload("/M/t.wav") + "," + upload("/M/t.wav", true) + "," +
                 upload("/M/\u00e9.wav") + "," + upload("/M/e\u0301.wav") + "," +
                 upload("/M//k.wav") + "," + upload("/M/k.wav") + "]}",
             1'700'000'001);
  controller.calls.clear();
  finder->changed();
  std::sort(controller.calls.begin(), controller.calls.end());
  // Nine entries come down to five files. s.wav has only a stale entry and drops out, the stale
  // entry for t.wav does not cancel its fresh one, and /M//k.wav merges with /M/k.wav.
  EXPECT_EQ(controller.calls, (std::vector<std::string>{
                                  "badge 'on' file:///M/%C3%A9.wav", "badge 'on' file:///M/a.wav",
                                  "badge 'on' file:///M/e%CC%81.wav", "badge 'on' file:///M/k.wav",
                                  "badge 'on' file:///M/t.wav"}));
  EXPECT_EQ(finder->badged().size(), 5u);
  // The same state again changes nothing.
  controller.calls.clear();
  finder->changed();
  EXPECT_TRUE(controller.calls.empty());
}

TEST_F(Badges, AClosedFolderLosesItsBadgesAtTheNextChange) {
  writeState(stateWithUploads({"/M/a.wav"}));
  auto finder = start();
  // A request does not depend on the folder being shown, so the badge is set although no folder is
  // observed. The next change takes it back with an empty identifier.
  finder->requestBadgeIdentifier(url("file:///M/a.wav"));
  controller.calls.clear();
  finder->changed();  // /M is not shown: the requested badge goes
  EXPECT_EQ(controller.calls, std::vector<std::string>{"badge '' file:///M/a.wav"});
  EXPECT_TRUE(finder->badged().empty());
}

}  // namespace
}  // namespace ov
