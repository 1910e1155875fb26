// Menus as JSON for the host's driver.
#pragma once

#include "platform/json_writer.h"
#include "platform/menu.h"

namespace ov::apps {

/// Writes {"items":[...]}: an item is {"separator":true} or its title,
/// enabled flag, image name (or null), tag and action when it has them, and
/// its submenu.  Walks the tree without recursion, so any depth is fine.
void writeMenu(platform::json::Writer& w, const platform::Menu& menu);

}  // namespace ov::apps
