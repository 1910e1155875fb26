/*
 * Compares a view's new folders with its stored ones and adjusts a count per folder, calling the
 * sink only when a count leaves or reaches zero.
 */
#include "host/folder_views.h"

#include "host/open_locations.h"

namespace ov::host {
namespace {

platform::FileUrl asFolder(const platform::FileUrl& url) {
  if (url.isDirectory()) return url.standardized();
  return platform::FileUrl::fromPath(url.path(), true).standardized();
}

}  // namespace

void FolderViews::show(View view, std::set<platform::FileUrl> folders) {
  std::set<platform::FileUrl> now;
  for (const auto& folder : folders) now.insert(asFolder(folder));
  auto found = views_.find(view);
  static const std::set<platform::FileUrl> none;
  // Must come before views_ changes below; the result holds copies, so it outlives the old set.
  const auto changes = folderChanges(found == views_.end() ? none : found->second, now);
  if (now.empty()) {
    if (found != views_.end()) views_.erase(found);
  } else {
    views_[view] = std::move(now);
  }
  for (const auto& folder : changes.ended) {
    auto count = counts_.find(folder);
    // With two views on a folder, the first to leave takes 2 to 1 and sends nothing.
    if (--count->second > 0) continue;
    counts_.erase(count);
    sink_(folder, FolderEvent::end);
  }
  for (const auto& folder : changes.begun) {
    if (counts_[folder]++ == 0) sink_(folder, FolderEvent::begin);
  }
}

}  // namespace ov::host
