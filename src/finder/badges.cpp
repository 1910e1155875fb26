// Badge synchronisation: "on" for audio files that are on the service.
#include <algorithm>
#include <utility>

#include "finder/badge_set.h"
#include "finder/finder_sync.h"
#include "platform/background.h"
#include "platform/controller.h"
#include "platform/service.h"
#include "state/ov.h"

namespace ov {

using platform::FileUrl;

void FinderSync::requestBadgeIdentifier(const FileUrl& url) {
  if (!OV::isAudio(url)) return;
  // What onOrvalune does, with the standardised URL made at most once for
  // the lookup and for `badged`, and not at all when the host's is.
  std::optional<FileUrl> made;
  const FileUrl& standard = url.standardized(made);
  if (!refresh()->confirmedAt(standard.pathView())) return;
  platform::shared<platform::Controller>().setBadgeIdentifier("on", url);
  badged_.insert(standard.decodedPath());
}

void FinderSync::sendBadges() {
  // A few hundred calls a turn: the first change after start-up may badge
  // tens of thousands of files, and the host's other work (a ping, a key
  // press in a file manager) should not wait for all of them.  A turn's
  // lines also fit a pipe's buffer, so a host that writes them to a slow
  // reader does not block on the write.
  constexpr std::size_t kPerTurn = 512;
  auto& controller = platform::shared<platform::Controller>();
  Sending& sending = *sending_;
  const auto& on = sending.badges.on;
  const auto& off = sending.badges.off;
  const std::size_t end = std::min(on.size() + off.size(), sending.sent + kPerTurn);
  for (; sending.sent < end; ++sending.sent) {
    if (sending.sent < on.size()) {
      controller.setBadgeIdentifier("on", on[sending.sent]);
    } else {
      controller.setBadgeIdentifier("", off[sending.sent - on.size()]);
    }
  }
  if (sending.sent < on.size() + off.size()) {
    platform::shared<platform::Background>().later([self = std::weak_ptr<FinderSync*>(self_)] {
      if (auto alive = self.lock()) (*alive)->sendBadges();
    });
    return;
  }
  spare_ = std::exchange(badged_, std::move(sending.badges.next));
  sending_.reset();
  applied();
}

}  // namespace ov
