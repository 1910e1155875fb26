// The context menu for a selection, with the asks its items stand for.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "asks/ask.h"
#include "platform/file_url.h"
#include "platform/image.h"
#include "platform/menu.h"
#include "state/shared_state.h"

namespace ov::Menus {

/// A built menu: the root menu (absent when the selection holds no audio
/// file) and one ask per actionable item; an item's tag is its ask's index.
struct Built {
  std::shared_ptr<const platform::Menu> menu;
  std::vector<Ask> asks;
};

/// Builds the menu for the selected items from the state.  Actionable
/// items carry `target`, `action` and their tag; top-level items carry
/// `icon`.
Built build(const std::vector<platform::FileUrl>& selection, const SharedState& state,
            const std::optional<platform::Image>& icon, const void* target,
            const std::optional<std::string>& action);

/// Builds what menus ask of a state (its folder tree, its songs by base
/// name, its upload submenu for items that carry `target` and `action`), so
/// that the first menu of a new state finds them ready.  Safe on any thread.
void prepare(const SharedState& state, const void* target,
             const std::optional<std::string>& action);

/// Gives `to`, the same state laid out elsewhere, the menus' data already
/// built for `from`, so that it need not be built again.
void adopt(const SharedState& from, const SharedState& to);

/// The same with the default icon: the bundle's "MenuTile" image, looked up
/// anew on each call.
Built build(const std::vector<platform::FileUrl>& selection, const SharedState& state,
            const void* target, const std::optional<std::string>& action);

}  // namespace ov::Menus
