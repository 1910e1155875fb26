// Folder observation, looking.json and the look notification.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <utility>

#include "finder/finder_sync.h"
#include "platform/background.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/json_writer.h"
#include "platform/notifications.h"
#include "platform/process_lists.h"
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

namespace {

// looking.json for the paths of every list: each folder once, sorted by code
// points of the composed text, which for UTF-8 is the order of the bytes.
// Nothing when it cannot be encoded.
std::optional<std::string> lookingJson(const std::vector<std::string_view>& all) {
  std::vector<std::pair<std::string, std::string_view>> paths;  // (sort key, path)
  paths.reserve(all.size());
  for (const std::string_view path : all) {
    // A path that is not UTF-8 cannot be a JSON text.  It is left out, so
    // that the file stays JSON and still lists every other folder.
    if (!platform::text::isUtf8(path)) continue;
    paths.emplace_back(platform::text::nfc(path), path);
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  // Slashes escaped, as the platform's own encoder writes them.
  platform::json::Writer writer(/*escapeSlash=*/true);
  writer.beginArray();
  for (const auto& entry : paths) writer.string(entry.second);
  writer.endArray();
  if (!writer.ok()) return std::nullopt;
  return writer.take();
}

// Another process's turn takes one write of looking.json: milliseconds, or
// seconds on a busy disk.  Tried again soon, then every tenth of a second.
constexpr std::chrono::milliseconds kFirstRetry{10};
constexpr std::chrono::milliseconds kLastRetry{100};

// Only the process whose turn it is writes looking.json, so its temporary
// file has one name: a writer killed in its turn leaves that file, which the
// next write replaces.
constexpr std::string_view kLookingTemporary = ".looking.json.tmp";

}  // namespace

void FinderSync::tell() {
  // A write that waits for its turn takes the folders watched by then.
  if (telling_) return;
  if (publishWatched() != platform::Turn::busy) return;
  telling_ = true;
  tellRetry_ = kFirstRetry;
  retryTell();
}

void FinderSync::retryTell() {
  shared<platform::Background>().after(tellRetry_, [self = std::weak_ptr<FinderSync*>(self_)] {
    auto alive = self.lock();
    if (!alive) return;
    FinderSync& finder = **alive;
    if (finder.publishWatched() == platform::Turn::busy) {
      finder.tellRetry_ = std::min(finder.tellRetry_ * 2, kLastRetry);
      finder.retryTell();
      return;
    }
    finder.telling_ = false;
    if (std::exchange(finder.lookDue_, false)) {
      shared<platform::NotificationCenter>().post(std::string(OV::look()));
    }
  });
}

platform::Turn FinderSync::publishWatched() {
  std::vector<std::string> own;
  own.reserve(watched_.size());
  for (const auto& url : watched_) own.push_back(url.path());
  // A file manager may run as several processes, each with an object of its
  // own (a window each, a desktop beside the windows): the list holds what
  // every one of them shows.  A process that ended drops out by itself.
  const std::string lists = OV::lookingLists();
  if (!shownList_ || shownList_->folder() != lists) {
    shownList_ = shared<platform::ProcessLists>().join(lists);
  }
  // A failure anywhere (no container yet) writes nothing: the next report
  // writes the whole list again.
  if (!shownList_) return platform::Turn::failed;
  return shownList_->publish(own, [](const std::vector<std::string_view>& all) {
    if (auto json = lookingJson(all)) {
      shared<platform::FileSystem>().replaceUnderLock(OV::looking(), kLookingTemporary, *json);
    }
  });
}

void FinderSync::look(bool now) {
  const platform::Date time = shared<platform::Clock>().now();
  // Ten seconds or less since the last one, or a clock set back: not yet.
  if (!now && !(platform::secondsBetween(looked_, time) > 10.0)) return;
  looked_ = time;
  if (telling_) {
    lookDue_ = true;
    return;
  }
  shared<platform::NotificationCenter>().post(std::string(OV::look()));
}

}  // namespace ov
