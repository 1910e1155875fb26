// Badge synchronisation: "on" for audio files that are on the service.
#include "finder/badge_set.h"
#include "finder/finder_sync.h"
#include "platform/controller.h"
#include "platform/service.h"
#include "state/ov.h"

namespace ov {

using platform::FileUrl;

void FinderSync::requestBadgeIdentifier(const FileUrl& url) {
  if (!OV::isAudio(url)) return;
  settle();
  // What onOrvalune does, with the standardised URL made at most once for
  // the lookup and for `badged`, and not at all when the host's is.
  std::optional<FileUrl> made;
  const FileUrl& standard = url.isStandard() ? url : made.emplace(url.standardized());
  if (!refresh()->confirmedAt(standard.pathView())) return;
  platform::shared<platform::Controller>().setBadgeIdentifier("on", url);
  badged_.insert(standard.decodedPath());
}

void FinderSync::sendBadges(const std::vector<FileUrl>& on, const std::vector<FileUrl>& off,
                            BadgeSet next) {
  auto& controller = platform::shared<platform::Controller>();
  for (const FileUrl& url : on) controller.setBadgeIdentifier("on", url);
  for (const FileUrl& url : off) controller.setBadgeIdentifier("", url);
  badged_ = std::move(next);
}

}  // namespace ov
