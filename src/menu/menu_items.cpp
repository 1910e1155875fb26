// Actionable items: each one appends its ask and takes the ask's index.
#include "menu/menu_items.h"

namespace ov::Menus {

platform::MenuItem& Filling::actionable(platform::Menu& menu, std::string title, Ask ask) {
  asks.push_back(std::move(ask));
  platform::MenuItem item;
  item.title = std::move(title);
  item.action = action;
  item.target = target;
  item.tag = static_cast<std::int64_t>(asks.size() - 1);
  menu.items.push_back(std::move(item));
  return menu.items.back();
}

}  // namespace ov::Menus
