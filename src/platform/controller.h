// The host's side: the controller through which the extension talks to the
// file manager.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_url.h"
#include "platform/image.h"

namespace ov::platform {

/// The one controller of the extension, fetched at each use.  A host
/// installs its own; without one, calls go nowhere and nothing is selected.
class Controller {
 public:
  virtual ~Controller() = default;

  /// The roots below which the host reports folders and badge requests.
  virtual void setDirectoryURLs(const std::vector<FileUrl>& urls) = 0;

  /// Registers `image` and `label` under the badge identifier `id`.
  virtual void setBadgeImage(const Image& image, const std::string& label,
                             const std::string& id) = 0;

  /// Shows the badge registered under `id` on the item; "" removes it.
  virtual void setBadgeIdentifier(const std::string& id, const FileUrl& url) = 0;

  /// The items selected when a menu opens, in the host's order, or nothing.
  virtual std::optional<std::vector<FileUrl>> selectedItemURLs() = 0;
};

}  // namespace ov::platform
