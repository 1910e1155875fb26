// Badge synchronisation: "on" for audio files that are on the service.
#include <deque>
#include <string_view>
#include <unordered_map>

#include "finder/badge_set.h"
#include "finder/finder_sync.h"
#include "platform/background.h"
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

  // Keys view the state's own paths where a folder is a prefix of one,
  // which nearly every folder is; uploads come in runs of one folder, so
  // the last folder is tried before the table.
  explicit UploadsByFolder(const SharedState& state) {
    std::string_view last;
    std::vector<Entry>* lastEntries = nullptr;
    for (std::size_t i = 0; i < state.uploads.size(); ++i) {
      const std::string_view file = state.uploads[i].file;
      const auto index = static_cast<std::uint32_t>(i);
      if (isStandardPath(file)) {
        const std::string_view folder = file.substr(0, file.rfind('/') + 1);
        if (!lastEntries || folder != last) {
          last = folder;
          lastEntries = &folders[folder];
        }
        lastEntries->push_back({index, true});
      } else {
        const FileUrl url = FileUrl::fromPath(file).standardized();
        folders[owned.emplace_back(folderKey(url.deletingLastPathComponent()))].push_back(
            {index, false});
      }
    }
  }

  std::unordered_map<std::string_view, std::vector<Entry>> folders;
  std::deque<std::string> owned;  // keys that are no prefix of a stored path
};

}  // namespace

void prepareBadges(const SharedState& state) {
  state.derived<UploadsByFolder>();
  // Badge requests look uploads up by path, whatever folder is shown.
  state.confirmedAt("/");
}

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
  // What onOrvalune does, with the standardised URL made at most once for
  // the lookup and for `badged`, and not at all when the host's is.
  std::optional<FileUrl> made;
  const FileUrl& standard = url.isStandard() ? url : made.emplace(url.standardized());
  if (!refresh()->confirmedAt(standard.pathView())) return;
  platform::shared<platform::Controller>().setBadgeIdentifier("on", url);
  if (!badged_.count(standard)) badged_.insert(standard);
}

void FinderSync::sendBadges(const std::vector<FileUrl>& on, const std::vector<FileUrl>& off,
                            std::unordered_set<FileUrl> next) {
  auto& controller = platform::shared<platform::Controller>();
  for (const FileUrl& url : on) controller.setBadgeIdentifier("on", url);
  for (const FileUrl& url : off) controller.setBadgeIdentifier("", url);
  // The old set goes on the worker: tens of thousands of URLs to free.
  std::swap(badged_, next);
  platform::shared<platform::Background>().start([old = std::move(next)] {}, [] {});
}

}  // namespace ov
