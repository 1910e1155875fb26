#include "host/menu_budget.h"

#include <algorithm>
#include <vector>

namespace ov::host {
namespace {

std::size_t itemsOf(const platform::Menu& menu) {
  return static_cast<std::size_t>(std::count_if(menu.items.begin(), menu.items.end(),
                                                [](const auto& item) { return !item.separator; }));
}

void addSubmenus(const platform::Menu& menu, std::vector<const platform::Menu*>& into) {
  for (const auto& item : menu.items) {
    if (item.submenu) into.push_back(item.submenu.get());
  }
}

}  // namespace

std::unordered_set<const platform::Menu*> foldedSubmenus(const platform::Menu& menu,
                                                         std::size_t budget) {
  std::unordered_set<const platform::Menu*> folded;
  std::size_t shown = itemsOf(menu);
  std::vector<const platform::Menu*> level;
  addSubmenus(menu, level);
  while (!level.empty()) {
    // The smallest first: a short submenu (the songs a file may be a new
    // version of) stays one click away, rather than yield to a long one.
    std::vector<const platform::Menu*> bySize = level;
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const auto* a, const auto* b) { return itemsOf(*a) < itemsOf(*b); });
    for (const auto* submenu : bySize) {
      const std::size_t items = itemsOf(*submenu);
      if (shown + items <= budget) {
        shown += items;
      } else {
        folded.insert(submenu);
      }
    }
    std::vector<const platform::Menu*> next;
    for (const auto* submenu : level) {
      if (!folded.count(submenu)) addSubmenus(*submenu, next);
    }
    level = std::move(next);
  }
  return folded;
}

}  // namespace ov::host
