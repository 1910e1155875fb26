#include "host/open_locations.h"

#include <algorithm>
#include <iterator>

namespace ov::host {

std::set<platform::FileUrl> shownFolders(const std::vector<std::string>& locations) {
  std::set<platform::FileUrl> out;
  for (const auto& location : locations) {
    auto url = platform::FileUrl::parse(location);
    if (!url) continue;
    // File managers name folders without the trailing "/" that marks a
    // folder URL; the same folder then meets itself however it was named.
    out.insert(platform::FileUrl::fromPath(url->path(), true).standardized());
  }
  return out;
}

FolderChanges folderChanges(const std::set<platform::FileUrl>& before,
                            const std::set<platform::FileUrl>& after) {
  FolderChanges changes;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                      std::back_inserter(changes.ended));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(changes.begun));
  return changes;
}

}  // namespace ov::host
