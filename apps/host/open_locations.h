// Folder URLs from a file manager's locations, and what changes between two
// sets of them.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/file_url.h"

namespace ov::host {

/// The local folders among the locations of open views, once each, as
/// standardised folder URLs.  Other schemes (trash, recent, search,
/// network) are no local folders and are left out.
std::set<platform::FileUrl> shownFolders(const std::vector<std::string>& locations);

/// What changed between two sets of shown folders: the folders no longer
/// shown, and those shown now that were not before.
struct FolderChanges {
  std::vector<platform::FileUrl> ended;
  std::vector<platform::FileUrl> begun;
};
FolderChanges folderChanges(const std::set<platform::FileUrl>& before,
                            const std::set<platform::FileUrl>& after);

}  // namespace ov::host
