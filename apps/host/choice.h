// An item the user chose, with the menu it came from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_url.h"

namespace ov::host {

/// A menu as the host built it: its number (one per selection's menu
/// built) and the selection it was built for.
struct MenuOrigin {
  std::uint64_t number = 0;
  std::shared_ptr<const std::vector<platform::FileUrl>> selection;
};

/// The item the user chose: its tag and title, and the menu it came from.
struct Choice {
  MenuOrigin origin;
  std::int64_t tag = 0;
  std::string title;
};

}  // namespace ov::host
