// Menus as plain value trees: the core builds them, hosts render them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov::platform {

struct MenuItem;

/// A menu: a title (empty for the menus the extension makes) and its items.
struct Menu {
  std::string title;
  std::vector<MenuItem> items;

  Menu();
  explicit Menu(std::string t);
  Menu(const Menu&) = default;
  Menu(Menu&&) = default;
  Menu& operator=(const Menu&) = default;
  Menu& operator=(Menu&&) = default;
  /// Takes nested submenus apart level by level, so that a very deep menu
  /// does not exhaust the stack on its way out.
  ~Menu();
};

/// One item of a menu.  An item whose enabled flag was never set is enabled,
/// and one whose tag was never set has none.
struct MenuItem {
  std::string title;
  std::optional<std::string> action;  // a selector name such as "run:"
  const void* target = nullptr;       // the receiver of the action
  std::optional<std::int64_t> tag;
  std::optional<std::string> image;  // the name of a bundle image
  std::optional<bool> enabled;
  std::shared_ptr<const Menu> submenu;
  bool separator = false;

  static MenuItem separatorItem() {
    MenuItem item;
    item.separator = true;
    return item;
  }

  bool isEnabled() const { return enabled.value_or(true); }
};

// Defined once MenuItem is complete: building the list of items needs its
// destructor, which some standard libraries instantiate at once.
inline Menu::Menu() = default;
inline Menu::Menu(std::string t) : title(std::move(t)) {}

}  // namespace ov::platform
