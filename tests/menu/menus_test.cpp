// The context menu's shapes, tags, titles and asks.
#include <gtest/gtest.h>

#include <functional>

#include "menu/menu_render.h"
#include "menu/menus.h"
#include "platform/fake/folder_bundle.h"
#include "platform/service.h"
#include "support/temp_home.h"

namespace ov {
namespace {

using testing::render;

// Builds context menus from a selection of files and an account state, then compares the rendered
// menu text and the list of asks with what is expected. Most tests go through the fixture, which
// starts from a signed-in state, supplies a fixed icon, target and action, and applies the common
// well-formedness check before handing the result back. In the rendered text the number after "#"
// is an item's tag, and the asks stand in the same order, so tag 3 belongs to asks[3]. A change in
// the order of items therefore shifts both the text and the list.
constexpr const char* kSong = "/Users/ann/Music/Song.wav";
constexpr const char* kOther = "/Users/ann/Music/Other.mp3";
constexpr const char* kNotes = "/Users/ann/notes.txt";
// Ends in a slash, while the busy case below lists the same folder without one, so the two differ
// as plain text.
constexpr const char* kFolder = "/Users/ann/Music/";

// The name is what follows the last "/", and a path without one is its own name, since npos + 1
// wraps to 0. It has to be taken before the path is moved from.
Song song(std::string path, double at) {
  std::string name = path.substr(path.rfind('/') + 1);
  return Song{std::move(path), std::move(name), at, {}, {}, {}, {}};
}

// Staleness is either true or absent here, never an explicit false. The path is the song's place
// in the account, while the file is the local one.
Upload uploaded(std::string file, std::string path, bool stale = false) {
  return Upload{std::move(file),
                1,
                0,
                std::move(path),
                "https://l/1",
                0,
                stale ? std::optional<bool>(true) : std::nullopt};
}

// Keeps the order of the paths, which the expected lists of files in the asks rely on.
std::vector<platform::FileUrl> urls(const std::vector<std::string>& paths) {
  std::vector<platform::FileUrl> out;
  for (const auto& path : paths) out.push_back(platform::FileUrl::fromPath(path));
  return out;
}

// Menus against the shipped English texts, with a known icon, target and
// action; every built menu is checked against the rules all menus keep.
class MenuBuild : public ::testing::Test {
 protected:
  // Takes ready-made URLs so that a test can pass one that does not come from a plain path. The
  // check sees the same target and action that went into the build.
  Menus::Built buildUrls(const std::vector<platform::FileUrl>& selection,
                         const SharedState& state) {
    Menus::Built built = Menus::build(selection, state, icon, target, action);
    testing::expectWellFormed(built, target, action);
    return built;
  }
  Menus::Built build(const std::vector<std::string>& paths, const SharedState& state) {
    return buildUrls(urls(paths), state);
  }

  // Leaves all other fields at their defaults: nothing busy, no songs, no folders.
  static SharedState signedIn() {
    SharedState state;
    state.signedIn = true;
    return state;
  }

  // Declared before the member that installs it, because members are initialised in order of
  // declaration and the installation needs a finished bundle.
  platform::fake::FolderMainBundle main{ORVALUNE_TEST_RESOURCES, {"en"}};
  platform::Installed<platform::MainBundle> installed{main};
  const int receiver = 0;
  // Only the address counts. A distinct object gives the well-formedness check something definite
  // to compare with.
  const void* target = &receiver;
  const std::optional<std::string> action = "run:";
  const std::optional<platform::Image> icon = platform::Image{"MenuTile", "/r/MenuTile.png"};
};

// Each row changes a fresh signed-in state and names the whole menu and all its asks, so an extra
// item fails as surely as a missing one.
TEST_F(MenuBuild, Shapes) {
  const std::vector<std::string> both{kSong, kOther};
  // Songs are added oldest first, with times 1 to 8, so the expected S8 to S4 can come only from
  // sorting by time and not from the order of the list.
  auto eight = [](SharedState& s) {
    for (int i = 1; i <= 8; ++i) s.songs.push_back(song("/S" + std::to_string(i) + "/Song.wav", i));
  };
  const struct {
    const char* name;
    std::vector<std::string> selection;
    std::function<void(SharedState&)> setup;
    const char* menu;  // empty: no menu
    std::vector<Ask> asks;
  } cases[] = {
      {"no audio", {kNotes, kFolder}, [](SharedState&) {}, "", {}},
      {"signed out, busy",
       {kSong},
       [](SharedState& s) {
         // Both conditions hold at once: being signed out must win over being busy.
         s.signedIn = false;
         s.busy = {kSong};
       },
       "Sign In to orvalune\u2026#0*",
       {Ask::signIn()}},
      {"one busy among several",
       both,
       [](SharedState& s) {
         // The busy file is the second one selected, so looking at the first alone would miss it.
         // One busy file is enough to replace the whole menu.
         s.busy = {"/elsewhere.wav", kOther};
       },
       "Uploading to orvalune\u2026*(off)",
       {}},
      {"busy under canonical equivalence",
       {"/m/Cafe\u0301.wav"},
       [](SharedState& s) { s.busy = {"/m/Caf\u00e9.wav"}; },
       "Uploading to orvalune\u2026*(off)",
       {}},
      {"busy ignores a folder in the selection",
       {kSong, kFolder},
       [](SharedState& s) { s.busy = {"/Users/ann/Music"}; },
       "Upload to orvalune*[Library#0, ---, New Folder\u2026#1, New Final Folder\u2026#2], "
       "Upload as New Version of*[Choose Song\u2026#3]",
       {Ask::upload({kSong}, ""), Ask::newFolder({kSong}, false), Ask::newFolder({kSong}, true),
        Ask::pick(kSong)}},
      {"two audio files among three items",
       {kSong, kNotes, kOther},
       [](SharedState&) {},
       "Upload 2 Files to orvalune*[Library#0, ---, New Folder\u2026#1, New Final Folder\u2026#2]",
       {Ask::upload(both, ""), Ask::newFolder(both, false), Ask::newFolder(both, true)}},
      {"on the service: copy first, own song left out",
       {kNotes, kSong},
       [](SharedState& s) {
         // The upload ties the local file to "/Demos/Song.wav". That adds the copy item as tag 0
         // and moves the later tags up by one compared with the plain menu.
         s.uploads = {uploaded(kSong, "/Demos/Song.wav")};
         // The uploaded song is the later of the two and would lead the list if it were not left
         // out. "Song (2)" still matches, as the "(2)" does not count towards the base name.
         s.songs = {song("/Demos/Song.wav", 9), song("/Old/Song (2).wav", 1)};
       },
       "Copy orvalune Link#0*, "
       "Upload to orvalune*[Library#1, ---, New Folder\u2026#2, New Final Folder\u2026#3], "
       "Upload as New Version of*[Song (2)  \u00B7  Old#4, ---, Choose Song\u2026#5]",
       {Ask::copy(kSong), Ask::upload({kSong}, ""), Ask::newFolder({kSong}, false),
        Ask::newFolder({kSong}, true), Ask::version(kSong, "/Old/Song (2).wav"), Ask::pick(kSong)}},
      {"a stale upload is not on the service",
       {kSong},
       [](SharedState& s) {
         // Same upload and song as above, but stale: there is no link to copy, and the song
         // becomes a candidate for a new version again.
         s.uploads = {uploaded(kSong, "/Demos/Song.wav", true)};
         s.songs = {song("/Demos/Song.wav", 9)};
       },
       "Upload to orvalune*[Library#0, ---, New Folder\u2026#1, New Final Folder\u2026#2], "
       "Upload as New Version of*[Song  \u00B7  Demos#3, ---, Choose Song\u2026#4]",
       {Ask::upload({kSong}, ""), Ask::newFolder({kSong}, false), Ask::newFolder({kSong}, true),
        Ask::version(kSong, "/Demos/Song.wav"), Ask::pick(kSong)}},
      {"seven candidates, one in the inbox and one final",
       {kSong},
       [](SharedState& s) {
         // "/Final" also covers the song one folder further down, in "/Final/x".
         s.finals = std::vector<Text>{"/Final"};
         // Seven match by name. Dropping the one in "/incoming" and the one under "/Final" leaves
         // exactly five, so the two must go before the list is cut to five; cutting first would
         // leave only A, B and C.
         s.songs = {song("/A/Song.wav", 7), song("/incoming/Song.wav", 6),
                    song("/B/Song.wav", 5), song("/Final/x/Song.wav", 4),
                    song("/C/Song.wav", 3), song("/D/Song.wav", 2),
                    song("/E/Song.wav", 1)};
       },
       "Upload to orvalune*[Library#0, ---, New Folder\u2026#1, New Final Folder\u2026#2], "
       "Upload as New Version of*[Song  \u00B7  A#3, Song  \u00B7  B#4, Song  \u00B7  C#5, "
       "Song  \u00B7  D#6, Song  \u00B7  E#7, ---, Choose Song\u2026#8]",
       {Ask::upload({kSong}, ""), Ask::newFolder({kSong}, false), Ask::newFolder({kSong}, true),
        Ask::version(kSong, "/A/Song.wav"), Ask::version(kSong, "/B/Song.wav"),
        Ask::version(kSong, "/C/Song.wav"), Ask::version(kSong, "/D/Song.wav"),
        Ask::version(kSong, "/E/Song.wav"), Ask::pick(kSong)}},
      {"eight clean candidates: the five latest",
       {kSong},
       eight,
       "Upload to orvalune*[Library#0, ---, New Folder\u2026#1, New Final Folder\u2026#2], "
       "Upload as New Version of*[Song  \u00B7  S8#3, Song  \u00B7  S7#4, Song  \u00B7  S6#5, "
       "Song  \u00B7  S5#6, Song  \u00B7  S4#7, ---, Choose Song\u2026#8]",
       {Ask::upload({kSong}, ""), Ask::newFolder({kSong}, false), Ask::newFolder({kSong}, true),
        Ask::version(kSong, "/S8/Song.wav"), Ask::version(kSong, "/S7/Song.wav"),
        Ask::version(kSong, "/S6/Song.wav"), Ask::version(kSong, "/S5/Song.wav"),
        Ask::version(kSong, "/S4/Song.wav"), Ask::pick(kSong)}},
  };
  for (const auto& c : cases) {
    SharedState state = signedIn();
    c.setup(state);
    const Menus::Built built = build(c.selection, state);
    // No menu is compared as empty text, which a row with an empty expectation asks for.
    EXPECT_EQ(built.menu ? render(*built.menu) : "", c.menu) << c.name;
    EXPECT_EQ(built.asks, c.asks) << c.name;
  }
}

TEST_F(MenuBuild, HoldersAreEnabledAndTheNoticeIsNot) {
  SharedState state = signedIn();
  const auto root = build({kSong}, state).menu;
  // Stops the test here if the count is off, as the lines below index both items and follow their
  // submenus.
  ASSERT_EQ(root->items.size(), 2u);
  for (const auto& holder : root->items) EXPECT_EQ(holder.enabled, true) << holder.title;
  // Plain pointers into root, which stays alive for the whole loop.
  for (const auto* menu : {root->items[0].submenu.get(), root->items[1].submenu.get()}) {
    for (const auto& item : menu->items) EXPECT_FALSE(item.enabled) << item.title;
  }
  state.busy = {kSong};
  EXPECT_EQ(build({kSong}, state).menu->items.at(0).enabled, false);
  // The song is still busy, so this also goes through the precedence of signing in over the busy
  // notice.
  state.signedIn = false;
  EXPECT_FALSE(build({kSong}, state).menu->items.at(0).enabled);
}

TEST_F(MenuBuild, ProMakesNoDifference) {
  SharedState basic = signedIn();
  // Nested folders give the upload submenu some depth, so a difference anywhere in it would show.
  basic.folders = {"/a", "/a/b"};
  SharedState pro(basic);
  pro.pro = true;
  EXPECT_EQ(render(*build({kSong}, basic).menu), render(*build({kSong}, pro).menu));
}

// A title is the name without its extension, then the nearest folder holding the song:
// "/A/B/Rain.wav" gives "B", and a song at the top gives no folder at all. For "/Demos/x/" the
// last part is "x", so the folder is "Demos".
TEST_F(MenuBuild, SongTitles) {
  const struct {
    const char* name;
    const char* path;
    const char* title;
  } cases[] = {
      {"Rain.wav", "/Demos/Rain.wav", "Rain  \u00B7  Demos"},
      {"Rain.wav", "/Rain.wav", "Rain"},
      {"Rain.wav", "/A/B/Rain.wav", "Rain  \u00B7  B"},
      {"Rain", "/Demos/Rain", "Rain  \u00B7  Demos"},             // no extension to take off
      {"Rain (2).flac", "/Demos/x/", "Rain (2)  \u00B7  Demos"},  // a trailing "/" is disregarded
      {"Rain.wav", "Demos/Rain.wav", "Rain  \u00B7  Demos"},
      {"Rain.wav", "Rain.wav", "Rain"},
  };
  for (const auto& c : cases) {
    SharedState state = signedIn();
    // Made by hand because name and path vary independently here, while the helper would derive
    // one from the other.
    state.songs = {Song{c.path, c.name, 1, {}, {}, {}, {}}};
    const auto built = build({"/m/Rain.wav"}, state);
    const auto& versions = *built.menu->items.back().submenu;
    // The song, a separator and the item for choosing another song.
    ASSERT_EQ(versions.items.size(), 3u) << c.path;
    EXPECT_EQ(versions.items[0].title, c.title) << c.path;
    // Asks 0 to 2 are the library and the two new-folder items, so the version is number 3. It
    // carries the path as the account gave it, trailing "/" included.
    EXPECT_EQ(built.asks.at(3), Ask::version("/m/Rain.wav", c.path)) << c.path;
  }
}

// The installed bundle is set to English, yet the state asks for German: the state's language
// decides.
TEST_F(MenuBuild, TitlesComeFromTheStatesLanguage) {
  SharedState state = signedIn();
  state.lang = "de";
  // A folder with children becomes a submenu whose first entry uploads into the folder itself, so
  // "/a" takes tag 1 and "/a/b" tag 2.
  state.folders = {"/a", "/a/b"};
  EXPECT_EQ(render(*build({kSong, kOther}, state).menu),
            "2 Dateien zu orvalune hochladen*[Mediathek#0, ---, a[Hierhin hochladen#1, ---, b#2], "
            "---, Neuer Ordner\u2026#3, Neuer finaler Ordner\u2026#4]");
  // Tags run on across submenus: the upload menu used 0 to 4, so this one starts at 5. Without
  // candidates there is no separator either.
  EXPECT_EQ(render(*build({kSong}, state).menu.get()->items.back().submenu),
            "Song ausw\u00e4hlen\u2026#5");
  state.signedIn = false;
  EXPECT_EQ(render(*build({kSong}, state).menu), "Bei orvalune anmelden\u2026#0*");
}

TEST_F(MenuBuild, NoIconGivesNoImage) {
  const SharedState state = signedIn();
  // Calls the builder directly, as the fixture's helper would pass its own icon.
  const auto built = Menus::build(urls({kSong}), state, std::nullopt, target, action);
  for (const auto& item : built.menu->items) EXPECT_FALSE(item.image) << item.title;
}

TEST_F(MenuBuild, TheDefaultIconIsTheBundlesMenuTile) {
  const SharedState state = signedIn();
  // This form takes no icon and finds one through the installed main bundle.
  auto root = Menus::build(urls({kSong}), state, target, action).menu;
  EXPECT_EQ(root->items.at(0).image, "MenuTile");

  // Declared first so that the folder outlives the bundle reading from it, and the bundle outlives
  // its installation.
  testing::TempHome home;  // a bundle without images
  platform::fake::FolderMainBundle bare(home.path().string(), {"en"});
  platform::Installed<platform::MainBundle> use(bare);
  root = Menus::build(urls({kSong}), state, target, action).menu;
  EXPECT_FALSE(root->items.at(0).image);
  // Losing the image leaves the title as it was.
  EXPECT_EQ(root->items.at(0).title, "Upload to orvalune");
}

TEST_F(MenuBuild, ANameThatIsNotUtf8) {
  // The host may hand over a name in another encoding; it is a name like
  // any other and matches nothing of the account's.
  const auto url = platform::FileUrl::parse("file:///m/%FF%FEv2%20(2).wav");
  ASSERT_TRUE(url);
  SharedState state = signedIn();
  // The first song would match if the bad bytes were dropped, the second if each were replaced by
  // U+FFFD and the "v2 (2)" then taken off.
  state.songs = {song("/A/v2.wav", 1), song("/A/\xef\xbf\xbd\xef\xbf\xbd.wav", 1)};
  state.busy = {"/m/\xef\xbf\xbd\xef\xbf\xbdv2 (2).wav"};  // the same name, mended
  const auto built = buildUrls({*url}, state);
  ASSERT_TRUE(built.menu);
  // Tag 3 follows directly after the upload menu, so neither song was offered.
  EXPECT_EQ(render(*built.menu->items.back().submenu), "Choose Song\u2026#3");
  // The ask keeps the original bytes, as a mended name would no longer lead to the file on disk.
  EXPECT_EQ(built.asks.back(), Ask::pick("/m/\xff\xfev2 (2).wav"));
}

TEST_F(MenuBuild, TheAsksOfOneMenuShareOneListOfFiles) {
  SharedState state = signedIn();
  for (int i = 0; i < 50; ++i) state.folders.push_back("/F" + std::to_string(i));
  const Menus::Built built = build({kSong, kOther}, state);
  // Two files offer no version submenu, so 1 + 50 + 2 asks is the whole list.
  ASSERT_EQ(built.asks.size(), 53u);  // Library, 50 folders, two new folders
  const auto& first = std::get<Ask::Upload>(built.asks.front().value).files;
  EXPECT_EQ(first, (std::vector<std::string>{kSong, kOther}));
  for (const Ask& ask : built.asks) {
    // Only these two kinds can occur in this menu; std::get would throw on another.
    const FileList& files = std::holds_alternative<Ask::Upload>(ask.value)
                                ? std::get<Ask::Upload>(ask.value).files
                                : std::get<Ask::NewFolder>(ask.value).files;
    // Compares addresses, not contents: equal copies would fail. With many folders and a large
    // selection, a copy per ask would multiply the list.
    EXPECT_EQ(&files.items(), &first.items());
  }
}

}  // namespace
}  // namespace ov
