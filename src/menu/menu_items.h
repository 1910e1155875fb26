// What every item of one context menu shares while the menu is built.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "asks/ask.h"
#include "platform/bundle.h"
#include "platform/menu.h"
#include "state/catalogue.h"

namespace ov::Menus {

/// The asks collected so far and what each actionable item carries.  The
/// k-th actionable item made through one Filling, in any submenu, has the
/// tag k and stands for `asks[k]`.
struct Filling {
  std::vector<Ask> asks;
  const void* target = nullptr;
  std::optional<std::string> action;
  std::shared_ptr<const platform::Bundle> strings;  // the texts of this menu
  FileList paths;                                   // the selected audio files, shared by the asks

  /// Appends to `menu` an item that stands for `ask`, with the action, the
  /// target and the next tag; gives the item for finishing touches.
  platform::MenuItem& actionable(platform::Menu& menu, std::string title, Ask ask);

  /// A fixed text as this menu shows it.
  std::string text(const catalogue::Text& text) const {
    return catalogue::localized(*strings, text);
  }
};

}  // namespace ov::Menus
