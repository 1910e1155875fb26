// The core's menus as plain entries that a file manager's adapter turns
// into its own menu objects.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/menu.h"

namespace ov::host {

/// One item of a menu, as every file manager needs it.
struct MenuEntry {
  /// Unique among the items of all menus of one kind, and the same for the
  /// item of the same kind at the same place whenever the menu is built:
  /// "OrvaluneFinder::<item|submenu|separator>-<menu kind>.<positions>",
  /// the positions counting every item, separators included, from 0.
  /// GTK 3's file managers keep an action per name across menus and refuse
  /// a name that changes kind; a running number swapped their items.  A
  /// name holds its item's path, so names grow with the depth of the
  /// account's folders, as the state's own folder paths do.
  std::string name;
  std::string title;
  bool enabled = true;
  /// The bundle image shown beside the title, for file managers that show
  /// item icons.
  std::optional<std::string> image;
  bool separator = false;
  /// The submenu the item opens, whose items are the entries whose parent
  /// it is; it lives as long as the menu the entries were made of.
  const platform::Menu* submenu = nullptr;
  /// The submenu is shown folded: as one item that opens a chooser over
  /// the submenu's whole tree, and its items have no entries.
  bool folded = false;
  /// The tag of the ask that the item stands for.
  std::optional<std::int64_t> tag;
  /// The index of the entry whose submenu holds this one; nothing at the
  /// top level.  A parent always comes before its items.
  std::optional<std::size_t> parent;
};

/// The items of `menu`, a menu of kind `kind`, depth first: an item that
/// opens a submenu is followed by that submenu's items, unless the submenu
/// is one of `folded`.  Walks the tree without recursion, however deep the
/// account's folders go.
std::vector<MenuEntry> menuEntries(const platform::Menu& menu, std::int64_t kind,
                                   const std::unordered_set<const platform::Menu*>& folded = {});

/// The title as the label of a GTK menu item, which reads "_" as the mark
/// of a keyboard mnemonic ("My_Mix" showed as "MyMix", the same as a folder
/// "MyMix"): each is doubled, which reads as itself.
std::string withoutMnemonics(std::string_view title);

/// The menu as one line of text, submenus in braces, for the log; cut
/// short with " …" once past `limit` bytes (an account's thousands of
/// folders made a line of 90 KB at every menu).
std::string describe(const platform::Menu& menu,
                     std::size_t limit = std::numeric_limits<std::size_t>::max());

/// The title of the item with this tag, or nothing.
const std::string* titleOfTag(const platform::Menu& menu, std::int64_t tag);

}  // namespace ov::host
