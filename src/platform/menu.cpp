#include "platform/menu.h"

namespace ov::platform {

Menu::~Menu() {
  std::vector<std::shared_ptr<const Menu>> pending;
  for (MenuItem& item : items) {
    if (item.submenu) pending.push_back(std::move(item.submenu));
  }
  while (!pending.empty()) {
    std::shared_ptr<const Menu> menu = std::move(pending.back());
    pending.pop_back();
    if (menu.use_count() == 1) {
      // The last owner: detach its submenus before it goes, so its own
      // destructor finds none and never recurses.  Menus are made mutable
      // and only handed out as const, so the cast is sound.
      for (MenuItem& item : const_cast<Menu&>(*menu).items) {
        if (item.submenu) pending.push_back(std::move(item.submenu));
      }
    }
  }
}

}  // namespace ov::platform
