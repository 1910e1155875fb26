// The extension as every file manager's module uses it, on the platform's
// fakes: badge requests that wait for a load, choices checked again against
// the menu built anew, folders shown in their turn, and badges of a change
// asked for again from the main loop.
#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <unordered_set>

#include "finder/finder_fixture.h"
#include "host/extension.h"
#include "platform/fake/manual_background.h"

namespace ov::host {
namespace {

using platform::FileUrl;

class HostExtension : public testing::FinderFixture {
 protected:
  HostExtension() {
    testing::TempHome::write(home.path() / "resources/Badge.png", "png");
    testing::TempHome::write(home.path() / "resources/en.lproj/Localizable.strings", "");
  }

  // The extension of a file manager that answers an ask at once, by asking
  // for the item's badge inside it, as the GTK file managers do.
  std::unique_ptr<Extension> make() {
    auto made = std::make_unique<Extension>(FileManager{
        .askAgain =
            [this](const FileUrl& url) {
              asked.push_back(url.text());
              made_->requestBadge(
                  url, [this, url](const auto& emblem) { draw(url, emblem); }, nullptr);
            },
        .resources = (home.path() / "resources").string()});
    made_ = made.get();
    return made;
  }

  void draw(const FileUrl& url, const std::optional<std::string>& emblem) {
    drawn.push_back(url.text() + " " + emblem.value_or("none"));
  }

  // A menu for one file, and the choice of its item with this title.
  std::pair<BuiltMenu, Choice> menuFor(Extension& extension, const std::string& file,
                                       const std::string& title) {
    auto built = extension.menu(
        0, std::make_shared<std::vector<FileUrl>>(std::vector{FileUrl::fromPath(file)}));
    for (const auto& entry : built.entries) {
      if (entry.title == title && entry.tag) {
        Choice choice{built.origin, *entry.tag, entry.title};
        return {std::move(built), std::move(choice)};
      }
    }
    ADD_FAILURE() << "no item " << title << " for " << file;
    return {};
  }


  std::vector<std::string> asked;
  std::vector<std::string> drawn;

 private:
  Extension* made_ = nullptr;
};

TEST_F(HostExtension, ABadgeRequestWaitsForTheLoadInFlightUnlessCancelled) {
  writeState(stateWithUploads({"/M/a.wav", "/M/b.wav"}));
  platform::fake::ManualBackground background;
  platform::Installed<platform::Background> installed(background);
  auto extension = make();
  std::vector<PendingBadge*> completed;
  auto request = [&](const char* path) {
    const auto url = FileUrl::fromPath(path);
    return extension->requestBadge(
        url, [this, url](const auto& emblem) { draw(url, emblem); },
        [&](PendingBadge* handle) { completed.push_back(handle); });
  };
  // The first state is being read: both wait, one of them is dropped.
  PendingBadge* a = request("/M/a.wav");
  PendingBadge* b = request("/M/b.wav");
  ASSERT_TRUE(a && b);
  b->cancel();
  EXPECT_TRUE(drawn.empty());
  background.finish();
  EXPECT_EQ(drawn, std::vector<std::string>{"file:///M/a.wav emblem-orvalune"});
  EXPECT_EQ(completed, std::vector<PendingBadge*>{a});
  // Nothing in flight: answered within the call, with no completion.
  drawn.clear();
  EXPECT_EQ(request("/M/b.wav"), nullptr);
  EXPECT_EQ(request("/M/c.wav"), nullptr);
  EXPECT_EQ(drawn, (std::vector<std::string>{"file:///M/b.wav emblem-orvalune",
                                             "file:///M/c.wav none"}));
  EXPECT_EQ(completed.size(), 1u);
}

// The badges of a change go out while the extension object works; the
// file manager is asked again only from the main loop, and its answer,
// given inside the ask, draws the new emblem.
TEST_F(HostExtension, BadgesOfAChangeAreAskedForAgainFromTheMainLoop) {
  writeState(stateWithUploads({"/M/a.wav"}), 1'700'000'000);
  auto extension = make();
  extension->folders().show(this, {FileUrl::fromPath("/M/", true)});
  const auto a = FileUrl::fromPath("/M/a.wav");
  extension->requestBadge(a, [this, a](const auto& emblem) { draw(a, emblem); }, nullptr);
  EXPECT_EQ(drawn, std::vector<std::string>{"file:///M/a.wav emblem-orvalune"});
  drawn.clear();
  writeState(stateWithUploads({"/M/b.wav"}), 1'700'000'001);
  center.deliver("org.orvalune.app.changed");
  EXPECT_TRUE(asked.empty());
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"file:///M/a.wav", "file:///M/b.wav"}));
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, (std::vector<std::string>{"file:///M/a.wav none",
                                             "file:///M/b.wav emblem-orvalune"}));
}

TEST_F(HostExtension, FoldersShownTakeTheirTurnAfterALoadInFlight) {
  writeState(stateWithUploads({}));
  platform::fake::ManualBackground background;
  platform::Installed<platform::Background> installed(background);
  auto extension = make();
  extension->folders().show(this, {FileUrl::fromPath("/M/a/", true)});
  extension->folders().show(this, {FileUrl::fromPath("/M/b/", true)});
  EXPECT_TRUE(extension->finder().watched().empty());
  background.finish();
  EXPECT_EQ(extension->finder().watched(),
            std::unordered_set<FileUrl>{FileUrl::fromPath("/M/b/", true)});
  EXPECT_EQ(testing::TempHome::read(home.container() / "looking.json"), R"(["\/M\/b"])");
}

// A file manager may build a window's menu when its selection changes: an
// item of an earlier menu is checked against its menu built again.
TEST_F(HostExtension, AChoiceFromAnEarlierMenuRunsOnlyIfItStillMeansTheSame) {
  writeState(stateWithUploads({}));
  auto extension = make();
  auto [first, library] = menuFor(*extension, "/M/a.wav", "Library");
  auto [second, newFolder] = menuFor(*extension, "/M/b.wav", "New Folder…");
  EXPECT_NE(first.origin.number, second.origin.number);
  extension->choose(library);
  EXPECT_EQ(home.asks(), std::vector<std::string>{"orvalune://upload?to=&f=/M/a.wav"});
  std::filesystem::remove_all(home.container() / "asks");
  extension->choose(newFolder);
  EXPECT_EQ(home.asks(), std::vector<std::string>{"orvalune://newfolder?f=/M/b.wav"});
  std::filesystem::remove_all(home.container() / "asks");

  // Signed out, the first menu's tag of "Library" is "Sign In to orvalune…".
  writeState(R"({"signedIn":false,"pro":false,"folders":[],"songs":[],"uploads":[],"busy":[]})",
             1'700'000'001);
  extension->choose(library);
  EXPECT_TRUE(home.asks().empty());
  extension->choose(newFolder);
  EXPECT_TRUE(home.asks().empty());
}

// A file manager that asks about only the first items of a folder as it
// lists them: at its first request in a shown folder, the folder's badged
// items that it holds and has not asked about are given their emblems,
// each answered as a request would be; those it does not list yet are
// looked for again while each look finds more.
TEST_F(HostExtension, AShownFolderBadgedItemsAreGivenEarlyWhileItIsListed) {
  writeState(stateWithUploads({"/M/a.wav", "/M/b.wav", "/M/c.wav", "/M/d.wav", "/M/notes.txt"}),
             1'700'000'000);
  std::set<std::string> held, requested;
  std::vector<std::string> given;
  int looks = 0;
  auto extension = std::make_unique<Extension>(FileManager{
      .askAgain = [this](const FileUrl& url) { asked.push_back(url.text()); },
      .resources = (home.path() / "resources").string(),
      .giveEarly = [&](const FileUrl& url, const auto& answer) {
        ++looks;
        if (!held.contains(url.text())) return false;
        if (!requested.contains(url.text())) {
          if (auto emblem = answer()) given.push_back(url.text() + " " + *emblem);
        }
        return true;
      }});
  auto request = [&](const char* path) {
    const auto url = FileUrl::fromPath(path);
    requested.insert(url.text());
    extension->requestBadge(url, [this, url](const auto& emblem) { draw(url, emblem); }, nullptr);
  };
  // Runs the main loop until `done`, or for a tenth of a second at most.
  auto runUntil = [](const std::function<bool()>& done) {
    bool late = false;
    const unsigned timer = g_timeout_add(
        100, [](void* flag) { return *static_cast<bool*>(flag) = true, G_SOURCE_REMOVE; }, &late);
    while (!done() && !late) g_main_context_iteration(nullptr, TRUE);
    if (!late) g_source_remove(timer);
  };

  // Outside a shown folder, nothing is given.
  held = {"file:///N/e.wav"};
  request("/N/e.wav");
  request("/M/a.wav");
  runUntil([] { return false; });
  EXPECT_EQ(looks, 0);

  extension->folders().show(this, {FileUrl::fromPath("/M/", true)});
  held = {"file:///M/a.wav", "file:///M/b.wav", "file:///M/notes.txt"};
  request("/M/a.wav");
  EXPECT_TRUE(given.empty()) << "given inside the file manager's own call";
  runUntil([&] { return !given.empty(); });
  // Only audio files are badged, whatever the state says of others.
  EXPECT_EQ(given, std::vector<std::string>{"file:///M/b.wav emblem-orvalune"});
  held.insert({"file:///M/c.wav", "file:///M/d.wav"});
  runUntil([&] { return given.size() == 3; });
  std::sort(given.begin(), given.end());
  EXPECT_EQ(given, (std::vector<std::string>{"file:///M/b.wav emblem-orvalune",
                                             "file:///M/c.wav emblem-orvalune",
                                             "file:///M/d.wav emblem-orvalune"}));
  // Every item found: no more looks, and a second request gives nothing.
  const int after = looks;
  request("/M/b.wav");
  runUntil([] { return false; });
  EXPECT_EQ(looks, after);

  // The items given early are the core's badged ones: a save that takes a
  // badge off asks again for that item.
  writeState(stateWithUploads({"/M/a.wav", "/M/b.wav", "/M/c.wav"}), 1'700'000'001);
  center.deliver("org.orvalune.app.changed");
  runUntil([&] { return !asked.empty(); });
  EXPECT_EQ(asked, std::vector<std::string>{"file:///M/d.wav"});

  // Shown again, the folder is looked at again at its next request; an
  // item that never comes stops the looks once one finds nothing more.
  extension->folders().close(this);
  extension->folders().show(this, {FileUrl::fromPath("/M/", true)});
  held = {"file:///M/a.wav"};
  requested = {"file:///M/a.wav"};
  given.clear();
  looks = 0;
  request("/M/a.wav");
  runUntil([&] { return looks >= 5; });  // a, b and c, then b and c: none more found
  runUntil([] { return false; });
  EXPECT_EQ(looks, 5);
  EXPECT_TRUE(given.empty());
}

// A folder with thousands of badges is given them a few hundred a turn of
// the main loop: each costs the file manager a change of its own.
TEST_F(HostExtension, ManyEarlyBadgesTakeTurnsOfTheMainLoop) {
  std::vector<std::string> files;
  for (int i = 0; i < 1200; ++i) files.push_back("/L/" + std::to_string(i) + ".wav");
  writeState(stateWithUploads(files));
  std::size_t given = 0;
  auto extension = std::make_unique<Extension>(FileManager{
      .resources = (home.path() / "resources").string(),
      .giveEarly = [&](const FileUrl& url, const auto& answer) {
        if (answer()) ++given;
        return true;
      }});
  extension->folders().show(this, {FileUrl::fromPath("/L/", true)});
  extension->requestBadge(FileUrl::fromPath("/L/0.wav"), [](const auto&) {}, nullptr);
  std::vector<std::size_t> turns;
  while (g_main_context_iteration(nullptr, FALSE)) {
    if (turns.empty() || turns.back() != given) turns.push_back(given);
  }
  EXPECT_EQ(turns, (std::vector<std::size_t>{512, 1024, 1200}));
}

}  // namespace
}  // namespace ov::host
