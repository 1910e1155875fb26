// Images of the bundle.
#pragma once

#include <string>

namespace ov::platform {

/// An image resource: its name in the bundle and the file that holds it.
struct Image {
  std::string name;
  std::string path;

  friend bool operator==(const Image&, const Image&) = default;
};

}  // namespace ov::platform
