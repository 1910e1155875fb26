// Which folders a file manager shows, counted over its views (tabs, panes,
// windows), as one begin when a folder is first shown and one end when the
// last view leaves it.
#pragma once

#include <functional>
#include <map>
#include <set>

#include "platform/file_url.h"

namespace ov::host {

enum class FolderEvent { begin, end };

class FolderViews {
 public:
  /// A view: whatever the file manager tells its views apart by.
  using View = const void*;
  using Sink = std::function<void(const platform::FileUrl& folder, FolderEvent event)>;

  explicit FolderViews(Sink sink) : sink_(std::move(sink)) {}

  /// The view shows these folders now, in place of what it showed before
  /// (as folder URLs, standardised here).  The folders it left end first,
  /// if no other view shows them, then those it entered begin, if no other
  /// view showed them: a view that navigates never shows a list with both.
  void show(View view, std::set<platform::FileUrl> folders);
  /// The view is gone: it shows nothing.
  void close(View view) { show(view, {}); }
  /// Whether some view shows the folder (a folder URL, standardised).
  bool shows(const platform::FileUrl& folder) const { return counts_.contains(folder); }

 private:
  Sink sink_;
  std::map<View, std::set<platform::FileUrl>> views_;
  std::map<platform::FileUrl, std::size_t> counts_;  // views that show each folder
};

}  // namespace ov::host
