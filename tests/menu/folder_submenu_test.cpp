// The account's folders in the upload submenu: which, in which order, how
// nested, and which asks they stand for.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "menu/menu_render.h"
#include "menu/menus.h"
#include "platform/fake/folder_bundle.h"
#include "platform/service.h"

namespace ov {
namespace {

using testing::render;

constexpr const char* kFile = "/m/Take.wav";

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // Copied into a string before setenv, since the text that getenv points to may not survive the
    // change.
    if (const char* old = ::getenv(name)) previous_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedVariable() {
    // A variable that was unset is removed again, because set to an empty text is a different
    // state.
    if (previous_)
      ::setenv(name_, previous_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Held as a pointer, not copied: the name has to outlive the object, as the string literals used
  // here do.
  const char* name_;
  std::optional<std::string> previous_;
};

class FolderSubmenu : public ::testing::Test {
 protected:
  Menus::Built build(std::vector<std::string> folders,
                     std::optional<std::vector<std::string>> finals = std::nullopt) {
    SharedState state;
    state.signedIn = true;
    state.folders.assign(folders.begin(), folders.end());
    // Without a list, finals stays as a new SharedState has it; an empty list would still be
    // emplaced as a value.
    if (finals) state.finals.emplace(finals->begin(), finals->end());
    Menus::Built built = Menus::build({platform::FileUrl::fromPath(kFile)}, state, std::nullopt,
                                      &receiver, std::string("run:"));
    // Each menu built here passes the general rules first, so the tests can use a tag as an index
    // into asks. The check does not recurse, so it also copes with the chain of 10,000 levels.
    testing::expectWellFormed(built, &receiver, std::string("run:"));
    return built;
  }

  // The upload submenu and the folders its asks go to, between "Library"
  // and the two new-folder asks.
  std::pair<std::string, std::vector<std::string>> offered(
      std::vector<std::string> folders,
      std::optional<std::vector<std::string>> finals = std::nullopt) {
    const Menus::Built built = build(std::move(folders), std::move(finals));
    std::vector<std::string> targets;
    for (const Ask& ask : built.asks) {
      if (const auto* upload = std::get_if<Ask::Upload>(&ask.value)) {
        EXPECT_EQ(upload->files, std::vector<std::string>{kFile});
        // Asks stand in tag order, so the targets do too. An upload with an empty folder is
        // dropped, while one to the root entry has "/" and stays.
        if (!upload->folder.empty()) targets.push_back(upload->folder);
      }
    }
    return {render(*built.menu->items.at(0).submenu), targets};
  }

  // Members are made in this order and destroyed in reverse: the locale is pinned before a test
  // builds a menu, and main outlives installed, which is made from it.
  ScopedVariable locale{"LC_ALL", "en_US.UTF-8"};
  platform::fake::FolderMainBundle main{ORVALUNE_TEST_RESOURCES, {"en"}};
  platform::Installed<platform::MainBundle> installed{main};
  // Only its address matters: build passes it as the target, and expectWellFormed compares the
  // items with the same pointer.
  const int receiver = 0;
};

TEST_F(FolderSubmenu, WhichFoldersInWhichOrder) {
  const struct {
    const char* name;
    std::vector<std::string> folders;
    std::optional<std::vector<std::string>> finals;
    std::string menu;  // between "Library#0, " and the new-folder items
    // In tag order, so asks[i] belongs to tag i + 1. In the first row /a has children and becomes
    // a submenu: its Upload Here is tag 1, x's is tag 2, the leaf y is tag 3, then B and c take 4
    // and 5. A folder can occur twice, as /a does beside a "/" entry: once below it and once at
    // the top.
    std::vector<std::string> asks;
  } cases[] = {
      {"the worked example",
       {"/c", "/B", "/a/x/y", "/a", "/a/x", "/incoming/new"},
       std::nullopt,
       "---, a[Upload Here#1, ---, x[Upload Here#2, ---, y#3]], B#4, c#5",
       {"/a", "/a/x", "/a/x/y", "/B", "/c"}},
      {"digits by value, letters without case",
       {"/File10", "/C", "/File2", "/b"},
       std::nullopt,
       "---, b#1, C#2, File2#3, File10#4",
       {"/b", "/C", "/File2", "/File10"}},
      {"ties by case, then shorter digit runs",
       {"/007", "/A", "/7", "/a"},
       std::nullopt,
       "---, 7#1, 007#2, a#3, A#4",
       {"/7", "/007", "/a", "/A"}},
      {"siblings in the order of their names",
       {"/a/b", "/a", "/a/a10", "/a/A2"},
       std::nullopt,
       "---, a[Upload Here#1, ---, A2#2, a10#3, b#4]",
       {"/a", "/a/A2", "/a/a10", "/a/b"}},
      {"no folder", {}, std::nullopt, "", {}},
      {"only the inbox", {"/incoming", "/Incoming/x"}, std::nullopt, "", {}},
      {"only below an absent parent", {"/a/b", "/a/b/c"}, std::nullopt, "---", {}},
      {"a final folder and what is in it",
       {"/Album", "/Album/Mixes", "/Other"},
       std::vector<std::string>{"/album"},
       "---, Other#1",
       {"/Other"}},
      {"a final folder cuts off its subtree, not its parent",
       {"/a", "/a/Final", "/a/Final/x"},
       std::vector<std::string>{"/a/Final"},
       "---, a#1",
       {"/a"}},
      {"the same name under two parents",
       {"/b/Mix", "/a/Mix", "/b", "/a"},
       std::nullopt,
       "---, a[Upload Here#1, ---, Mix#2], b[Upload Here#3, ---, Mix#4]",
       {"/a", "/a/Mix", "/b", "/b/Mix"}},
      {"no leading slash", {"Demos", "Demos/x", "/Real"}, std::nullopt, "---, Real#1", {"/Real"}},
      {"a parent under canonical equivalence",
       {"/Caf\u00e9", "/Cafe\u0301/x"},
       std::nullopt,
       "---, Caf\u00e9[Upload Here#1, ---, x#2]",
       {"/Caf\u00e9", "/Cafe\u0301/x"}},
      {"the root entry is not its own child",
       {"/a", "/"},
       std::nullopt,
       "---, /[Upload Here#1, ---, a#2], a#3",
       {"/", "/a", "/a"}},
      {"the root entry alone", {"/"}, std::nullopt, "---, /#1", {"/"}},
      {"duplicates stand for one folder, the last",
       {"/a", "/a/x", "/Cafe\u0301", "/a", "/a/x", "/Caf\u00e9"},
       std::nullopt,
       "---, a[Upload Here#1, ---, x#2], Caf\u00e9#3",
       {"/a", "/a/x", "/Caf\u00e9"}},
      {"a trailing slash is part of the folder's text",
       {"/a/", "/a/x", "/b", "/b/x/"},
       std::nullopt,
       "---, a#1, b[Upload Here#2, ---, x#3]",
       {"/a/", "/b", "/b/x/"}},
      {"empty and odd entries",
       {"", "//", "/a//b", "/a", "/ "},
       std::nullopt,
       "---,  #1, /#2, a[Upload Here#3, ---, b#4]",
       {"/ ", "//", "/a", "/a//b"}},
  };
  for (const auto& c : cases) {
    const auto [menu, asks] = offered(c.folders, c.finals);
    // An empty text leaves just the separator before the new-folder items, whereas "---" gives two
    // in a row, as the row with the absent parent expects.
    const std::string between = c.menu.empty() ? "" : c.menu + ", ";
    // Tag 0 is Library and the folders take 1 to asks.size(), so five asks put New Folder at 6 and
    // New Final Folder at 7.
    const std::size_t n = c.asks.size() + 1;
    EXPECT_EQ(menu, "Library#0, " + between + "---, New Folder\u2026#" + std::to_string(n) +
                        ", New Final Folder\u2026#" + std::to_string(n + 1))
        << c.name;
    EXPECT_EQ(asks, c.asks) << c.name;
  }
}

TEST_F(FolderSubmenu, TheOrderFollowsTheUsersLocale) {
  const struct {
    const char* locale;
    const char* menu;
  } cases[] = {
      {"de_DE.UTF-8", "Library#0, ---, \u00e4#1, z#2"},
      {"sv_SE.UTF-8", "Library#0, ---, z#1, \u00e4#2"},
      {"C", "Library#0, ---, \u00e4#1, z#2"},
  };
  for (const auto& c : cases) {
    // Overrides the fixture's LC_ALL for one pass of the loop and restores it at the end of that
    // pass.
    ScopedVariable all("LC_ALL", c.locale);
    const auto [menu, asks] = offered({"/z", "/\u00e4"});
    // Cuts the text before the separator of the new-folder items, which leaves Library and the
    // sorted folders.
    EXPECT_EQ(menu.substr(0, menu.find(", ---, New")), c.menu) << c.locale;
  }
}

TEST_F(FolderSubmenu, AChainTenThousandFoldersDeep) {
  constexpr int kDepth = 10'000;
  std::vector<std::string> folders;
  folders.reserve(kDepth);
  std::string path;
  // Each push copies the path so far: /f, /f/f and so on. After the loop path holds the deepest
  // folder, which the last check needs.
  for (int i = 0; i < kDepth; ++i) folders.push_back(path += "/f");
  const Menus::Built built = build(std::move(folders));

  // Library is ask 0 and the folder at depth d is ask d, so the deepest one is asks[kDepth],
  // followed by the three others.
  ASSERT_EQ(built.asks.size(), kDepth + 4u);  // Library, a folder each, two new folders, a pick
  const platform::Menu* menu = built.menu->items.at(0).submenu.get();
  const platform::MenuItem* item = &menu->items.at(2);
  int depth = 1;
  // Walked in a loop because render recurses once per level. A folder with a child is a submenu
  // without a tag of its own; the walk ends at the one leaf.
  while (item->submenu) {
    menu = item->submenu.get();
    // Has to stop the test on a wrong size, since items[0] and items[2] are read unchecked below.
    ASSERT_EQ(menu->items.size(), 3u) << depth;  // Upload Here, a separator, the next level
    ASSERT_EQ(menu->items[0].tag, depth) << depth;
    item = &menu->items[2];
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  // The leaf has no Upload Here, so it carries its tag itself.
  EXPECT_EQ(item->tag, kDepth);
  EXPECT_EQ(built.asks[kDepth], Ask::upload({kFile}, path));
}

}  // namespace
}  // namespace ov
