// Folder observation, looking.json and the look notification.
#include <algorithm>

#include "finder/finder_sync.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/json_writer.h"
#include "platform/notifications.h"
#include "platform/service.h"
#include "platform/text.h"
#include "state/ov.h"

namespace ov {

using platform::shared;

void FinderSync::beginObservingDirectory(const platform::FileUrl& url) {
  await(Needs::order);
  watched_.insert(url.standardized());
  tell();
  look(true);
}

void FinderSync::endObservingDirectory(const platform::FileUrl& url) {
  await(Needs::order);
  watched_.erase(url.standardized());
  tell();
}

void FinderSync::tell() {
  // Sorted by code points of the composed text, which for UTF-8 is the
  // order of the bytes.
  std::vector<std::pair<std::string, std::string>> paths;  // (sort key, path)
  paths.reserve(watched_.size());
  for (const auto& url : watched_) {
    std::string path = url.path();
    // A path that is not UTF-8 cannot be a JSON text.  It is left out, so
    // that the file stays JSON and still lists every other folder.
    if (!platform::text::isUtf8(path)) continue;
    paths.emplace_back(platform::text::nfc(path), std::move(path));
  }
  std::sort(paths.begin(), paths.end());
  // Slashes escaped, as the platform's own encoder writes them.
  platform::json::Writer writer(/*escapeSlash=*/true);
  writer.beginArray();
  for (const auto& entry : paths) writer.string(entry.second);
  writer.endArray();
  if (!writer.ok()) return;
  // A failed write (no container yet) is dropped: the next report writes
  // the whole list again.
  shared<platform::FileSystem>().writeAtomically(OV::looking(), writer.text());
}

void FinderSync::look(bool now) {
  const platform::Date time = shared<platform::Clock>().now();
  // Ten seconds or less since the last one, or a clock set back: not yet.
  if (!now && !(platform::secondsBetween(looked_, time) > 10.0)) return;
  looked_ = time;
  shared<platform::NotificationCenter>().post(std::string(OV::look()));
}

}  // namespace ov
