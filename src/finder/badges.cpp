// Badge synchronisation: "on" for audio files that are on the service.
#include <string_view>
#include <unordered_map>

#include "finder/badge_set.h"
#include "finder/finder_sync.h"
#include "platform/controller.h"
#include "platform/service.h"
#include "state/ov.h"

namespace ov {
namespace {

using platform::FileUrl;

// Whether a stored path is already in standard form: absolute, with no "."
// or ".." segment, no repeated "/" and no trailing "/".  Nearly every path
// is, and for those the folder is plain text arithmetic.
bool isStandardPath(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.size() < 2 || path.back() == '/') return false;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

// The decoded path of a folder URL with its trailing "/", the form in which
// folders are grouped ("/" for the root).
std::string folderKey(const FileUrl& folder) {
  std::string path = folder.path();
  if (path != "/") path += '/';
  return path;
}

// The uploads by the folder that holds their file once standardised, made
// once per state: a change then costs the uploads of the shown folders
// rather than a walk over every upload.
struct UploadsByFolder {
  struct Entry {
    std::uint32_t upload;
    bool standard;  // its stored path is its standardised path
  };

  explicit UploadsByFolder(const SharedState& state) {
    for (std::size_t i = 0; i < state.uploads.size(); ++i) {
      const std::string_view file = state.uploads[i].file;
      const auto index = static_cast<std::uint32_t>(i);
      if (isStandardPath(file)) {
        folders[std::string(file.substr(0, file.rfind('/') + 1))].push_back({index, true});
      } else {
        const FileUrl url = FileUrl::fromPath(file).standardized();
        folders[folderKey(url.deletingLastPathComponent())].push_back({index, false});
      }
    }
  }

  std::unordered_map<std::string, std::vector<Entry>> folders;
};

}  // namespace

void prepareBadges(const SharedState& state) { state.derived<UploadsByFolder>(); }

std::unordered_set<FileUrl> badgeSet(const SharedState& state, const std::vector<FileUrl>& shown) {
  std::unordered_set<FileUrl> next;
  const auto& byFolder = state.derived<UploadsByFolder>().folders;
  for (const FileUrl& folder : shown) {
    auto it = byFolder.find(folderKey(folder));
    if (it == byFolder.end()) continue;
    next.reserve(next.size() + it->second.size());
    for (const auto& entry : it->second) {
      const std::string_view file = state.uploads[entry.upload].file;
      if (entry.standard) {
        // Only a confirmed upload costs a URL.
        if (state.confirmedAt(file)) next.insert(FileUrl::fromPath(file));
      } else {
        FileUrl url = FileUrl::fromPath(file).standardized();
        if (state.onOrvalune(url)) next.insert(std::move(url));
      }
    }
  }
  return next;
}

void FinderSync::requestBadgeIdentifier(const FileUrl& url) {
  if (!OV::isAudio(url)) return;
  settle();
  if (!refresh()->onOrvalune(url)) return;
  platform::shared<platform::Controller>().setBadgeIdentifier("on", url);
  badged_.insert(url.standardized());
}

void FinderSync::sendBadges(std::unordered_set<FileUrl> next) {
  auto& controller = platform::shared<platform::Controller>();
  for (const FileUrl& url : next) {
    if (!badged_.count(url)) controller.setBadgeIdentifier("on", url);
  }
  for (const FileUrl& url : badged_) {
    if (!next.count(url)) controller.setBadgeIdentifier("", url);
  }
  badged_ = std::move(next);
}

}  // namespace ov
