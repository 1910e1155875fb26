// Which submenus a popover menu shows folded, within a budget of items.
#include "host/menu_budget.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace ov::host {
namespace {

using platform::Menu;
using platform::MenuItem;

MenuItem leaf(std::string title) {
  MenuItem item;
  item.title = std::move(title);
  return item;
}

MenuItem holder(std::string title, std::vector<MenuItem> items) {
  auto menu = std::make_shared<Menu>();
  menu->items = std::move(items);
  MenuItem item = leaf(std::move(title));
  item.submenu = std::move(menu);
  return item;
}

// A folder with `count` plain items under it.
MenuItem folder(std::string title, int count) {
  std::vector<MenuItem> items;
  for (int i = 0; i < count; ++i) items.push_back(leaf(title + " " + std::to_string(i)));
  return holder(std::move(title), std::move(items));
}

// The titles of the folded submenus, found by walking the tree.
std::vector<std::string> foldedTitles(const Menu& menu, std::size_t budget) {
  const auto folded = foldedSubmenus(menu, budget);
  std::vector<std::string> titles;
  std::function<void(const Menu&)> walk = [&](const Menu& m) {
    for (const auto& item : m.items) {
      if (!item.submenu) continue;
      if (folded.count(item.submenu.get())) {
        titles.push_back(item.title);
      } else {
        walk(*item.submenu);
      }
    }
  };
  walk(menu);
  return titles;
}

TEST(MenuBudget, FoldsWhatDoesNotFitSmallestFirstLevelByLevel) {
  Menu upload;
  // Library, a separator, three folders (one of them deep), two more items.
  upload.items = {leaf("Library"), MenuItem::separatorItem(),
                  holder("Albums", {leaf("Upload Here"), folder("2017", 6), folder("2018", 2)}),
                  folder("Demos", 3), folder("Live", 1), leaf("New Folder…")};
  Menu root;
  root.items = {leaf("Copy orvalune Link"), holder("Upload to orvalune", upload.items),
                folder("Upload as New Version of", 3)};
  const struct {
    std::size_t budget;
    std::vector<std::string> folded;
  } cases[] = {
      // Everything: 3 + 5 + 3 + 3 + 3 + 1 + 6 + 2 = 26 items.
      {26, {}},
      // One short: the larger of Albums' two folders goes.
      {25, {"2017"}},
      {20, {"2017"}},
      // The level below the top takes 3 + 5 + 3 = 11; Live (1), Demos (3),
      // then Albums (3) fit into 18, and neither of its folders does.
      {18, {"2017", "2018"}},
      // Live and Albums fit, Demos no longer; nor does anything below.
      {16, {"2017", "2018", "Demos"}},
      // Only Live.
      {14, {"Albums", "Demos"}},
      // The songs before the larger upload menu.
      {10, {"Upload to orvalune"}},
      // Only the top level.
      {3, {"Upload to orvalune", "Upload as New Version of"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(foldedTitles(root, c.budget), c.folded) << "budget " << c.budget;
  }
}

}  // namespace
}  // namespace ov::host
