// Badge synchronisation: "on" for audio files that are on the service.
#include <unordered_map>

#include "finder/finder_sync.h"
#include "platform/controller.h"
#include "platform/service.h"
#include "state/ov.h"

namespace ov {
namespace {

using platform::FileUrl;

// The uploads by the standardised URL of the folder that holds their file,
// made once per state, so that a change costs the uploads of the shown
// folders rather than a walk over every upload.
struct UploadsByFolder {
  explicit UploadsByFolder(const SharedState& state) {
    for (const Upload& upload : state.uploads) {
      FileUrl url = FileUrl::fromPath(upload.file).standardized();
      FileUrl folder = url.deletingLastPathComponent();
      files[std::move(folder)].push_back(std::move(url));
    }
  }
  std::unordered_map<FileUrl, std::vector<FileUrl>> files;
};

}  // namespace

void FinderSync::requestBadgeIdentifier(const FileUrl& url) {
  if (!OV::isAudio(url)) return;
  if (!refresh()->onOrvalune(url)) return;
  platform::shared<platform::Controller>().setBadgeIdentifier("on", url);
  badged_.insert(url.standardized());
}

void FinderSync::changed() {
  refresh();
  auto& controller = platform::shared<platform::Controller>();
  std::unordered_set<FileUrl> next;
  const auto& byFolder = state_->derived<UploadsByFolder>().files;
  for (const FileUrl& folder : watched_) {
    auto it = byFolder.find(folder);
    if (it == byFolder.end()) continue;
    for (const FileUrl& url : it->second) {
      if (state_->onOrvalune(url)) next.insert(url);
    }
  }
  for (const FileUrl& url : next) {
    if (!badged_.count(url)) controller.setBadgeIdentifier("on", url);
  }
  for (const FileUrl& url : badged_) {
    if (!next.count(url)) controller.setBadgeIdentifier("", url);
  }
  badged_ = std::move(next);
}

}  // namespace ov
