// The folders GNOME Files shows, from the locations of its windows' tabs.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/file_url.h"

namespace ov::apps {

/// The local folders among the locations of the open tabs, once each, as
/// folder URLs.  Other schemes (trash, recent, search, network) are no
/// local folders and are left out.
std::set<platform::FileUrl> shownFolders(const std::vector<std::string>& locations);

/// What changed between two sets of shown folders: the folders no longer
/// shown, and those shown now that were not before.
struct FolderChanges {
  std::vector<platform::FileUrl> ended;
  std::vector<platform::FileUrl> begun;
};
FolderChanges folderChanges(const std::set<platform::FileUrl>& before,
                            const std::set<platform::FileUrl>& after);

}  // namespace ov::apps
