// The core's menus as named entries, described for the log, and the title
// of a tag.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/menu_entries.h"

namespace ov::host {
namespace {

using platform::Menu;
using platform::MenuItem;

MenuItem item(std::string title, std::optional<std::int64_t> tag = std::nullopt) {
  MenuItem made;
  made.title = std::move(title);
  made.tag = tag;
  return made;
}

MenuItem holder(std::string title, std::vector<MenuItem> items) {
  MenuItem made = item(std::move(title));
  auto submenu = std::make_shared<Menu>();
  submenu->items = std::move(items);
  made.submenu = std::move(submenu);
  return made;
}

Menu menuOf(std::vector<MenuItem> items) {
  Menu menu;
  menu.items = std::move(items);
  return menu;
}

// The menu of a file that is uploaded, and of one that is not: the first
// item is a plain item in one and a submenu in the other.
Menu uploadedFileMenu() {
  return menuOf({item("Copy orvalune Link", 0),
                 holder("Upload to orvalune", {item("Library", 1), MenuItem::separatorItem(),
                                               holder("Demos", {item("Upload Here", 2)})})});
}
Menu otherFileMenu() {
  MenuItem busy = item("Uploading to orvalune…");
  busy.enabled = false;
  MenuItem upload = holder("Upload to orvalune", {item("Library", 0), MenuItem::separatorItem(),
                                                  holder("Demos", {item("Upload Here", 1),
                                                                   MenuItem::separatorItem(),
                                                                   item("2024", 2)})});
  upload.image = "MenuTile";
  return menuOf({std::move(upload), busy});
}

TEST(MenuEntries, NamedByKindAndPositionWithTheirParentsBeforeThem) {
  const auto entries = menuEntries(otherFileMenu(), 0);
  const struct {
    const char* name;
    const char* title;
    std::optional<std::size_t> parent;
    std::optional<std::int64_t> tag;
    bool enabled;
  } expected[] = {
      {"OrvaluneFinder::submenu-0.0", "Upload to orvalune", {}, {}, true},
      {"OrvaluneFinder::item-0.0.0", "Library", 0, 0, true},
      {"OrvaluneFinder::separator-0.0.1", "", 0, {}, true},
      {"OrvaluneFinder::submenu-0.0.2", "Demos", 0, {}, true},
      {"OrvaluneFinder::item-0.0.2.0", "Upload Here", 3, 1, true},
      {"OrvaluneFinder::separator-0.0.2.1", "", 3, {}, true},
      {"OrvaluneFinder::item-0.0.2.2", "2024", 3, 2, true},
      // After a submenu, the next item belongs to the level above again.
      {"OrvaluneFinder::item-0.1", "Uploading to orvalune…", {}, {}, false},
  };
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].name) << "entry " << i;
    EXPECT_EQ(entries[i].title, expected[i].title) << "entry " << i;
    EXPECT_EQ(entries[i].parent, expected[i].parent) << "entry " << i;
    EXPECT_EQ(entries[i].tag, expected[i].tag) << "entry " << i;
    EXPECT_EQ(entries[i].enabled, expected[i].enabled) << "entry " << i;
    // File managers that show item icons take the bundle image's name.
    EXPECT_EQ(entries[i].image, i == 0 ? std::optional<std::string>("MenuTile") : std::nullopt)
        << "entry " << i;
    EXPECT_EQ(entries[i].separator, entries[i].name.find("separator") != std::string::npos);
    EXPECT_EQ(entries[i].submenu != nullptr, entries[i].name.find("submenu") != std::string::npos);
  }
}

// A folded submenu is one entry, named apart from a submenu's, that leads
// to the core's submenu for a chooser; its items make no entries.
TEST(MenuEntries, AFoldedSubmenuIsOneEntryAndItsItemsNone) {
  const Menu menu = otherFileMenu();
  const Menu* upload = menu.items.at(0).submenu.get();
  const Menu* demos = upload->items.at(2).submenu.get();
  const auto entries = menuEntries(menu, 0, {demos});
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "OrvaluneFinder::submenu-0.0", "OrvaluneFinder::item-0.0.0",
                       "OrvaluneFinder::separator-0.0.1", "OrvaluneFinder::chooser-0.0.2",
                       "OrvaluneFinder::item-0.1"}));
  EXPECT_TRUE(entries[3].folded);
  EXPECT_EQ(entries[3].submenu, demos);
  EXPECT_EQ(entries[3].parent, 0u);
  EXPECT_FALSE(entries[0].folded);
  EXPECT_EQ(entries[4].parent, std::nullopt);
}

// GTK 3's file managers keep an action per item name across menus: a name
// that changes kind mangles the next menu, and a running number made a
// keyboard choice run another item.  Names are unique within a menu, the
// same when a menu is built again, and never of two kinds across menus of
// one kind; the folder's own menu has names of its own.
TEST(MenuEntries, NamesAreUniqueStableAndKeepTheirKindAcrossMenus) {
  std::map<std::string, std::string> kindOfName;  // name -> its entry's kind
  std::set<std::string> selectionNames;
  for (const Menu& menu : {uploadedFileMenu(), otherFileMenu(), uploadedFileMenu()}) {
    std::set<std::string> names;
    for (const auto& entry : menuEntries(menu, 0)) {
      EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
      const std::string kind = entry.separator ? "separator" : entry.submenu ? "submenu" : "item";
      EXPECT_EQ(kindOfName.try_emplace(entry.name, kind).first->second, kind) << entry.name;
      selectionNames.insert(entry.name);
    }
  }
  const auto first = menuEntries(uploadedFileMenu(), 0);
  const auto again = menuEntries(uploadedFileMenu(), 0);
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].name, again[i].name);
  for (const auto& entry : menuEntries(uploadedFileMenu(), 1)) {
    EXPECT_FALSE(selectionNames.count(entry.name)) << entry.name;
  }
}

TEST(MenuEntries, DescribedOnOneLineAndTitlesFoundByTag) {
  EXPECT_EQ(describe(otherFileMenu()),
            "Upload to orvalune {Library; ---; Demos {Upload Here; ---; 2024}}; "
            "Uploading to orvalune… (disabled)");
  EXPECT_EQ(describe(Menu()), "");
  // A long one is cut short once past the limit.
  EXPECT_EQ(describe(otherFileMenu(), 30), "Upload to orvalune {Library; --- …");
  const Menu menu = uploadedFileMenu();
  const struct {
    std::int64_t tag;
    std::optional<std::string> title;
  } cases[] = {{0, "Copy orvalune Link"}, {2, "Upload Here"}, {3, {}}, {-1, {}}};
  for (const auto& c : cases) {
    const std::string* title = titleOfTag(menu, c.tag);
    EXPECT_EQ(title ? std::optional(*title) : std::nullopt, c.title) << c.tag;
  }
}

// An account's folders may nest deeper than a thread's stack would allow a
// walk by recursion.  (Entries are not made here: a name holds its path, so
// their size grows as the state's own folder paths do.)
TEST(MenuEntries, AVeryDeepMenuIsWalkedWithoutRecursion) {
  constexpr std::size_t kDepth = 100'000;
  auto menu = std::make_shared<Menu>();
  menu->items.push_back(item("bottom", 7));
  for (std::size_t level = 0; level < kDepth; ++level) {
    auto above = std::make_shared<Menu>();
    above->items.push_back(holder("f", {}));
    above->items.back().submenu = std::move(menu);
    menu = std::move(above);
  }
  const std::string text = describe(*menu);
  EXPECT_EQ(text.size(), kDepth * std::string("f {}").size() + std::string("bottom").size());
  EXPECT_TRUE(text.ends_with("f {bottom" + std::string(kDepth, '}')));
  const std::string* title = titleOfTag(*menu, 7);
  ASSERT_TRUE(title);
  EXPECT_EQ(*title, "bottom");
}

}  // namespace
}  // namespace ov::host
