// Start-up of the extension object and the refresh of its state.
#include "finder/finder_sync.h"

#include "platform/bundle.h"
#include "platform/controller.h"
#include "platform/files.h"
#include "platform/notifications.h"
#include "platform/service.h"
#include "state/catalogue.h"
#include "state/ov.h"

namespace ov {

using platform::FileUrl;
using platform::shared;

FinderSync::FinderSync()
    : state_(std::make_shared<const SharedState>()), self_(std::make_shared<FinderSync*>(this)) {
  auto& controller = shared<platform::Controller>();
  // The start-up volume and every mounted volume.
  controller.setDirectoryURLs({FileUrl::fromPath("/", true), FileUrl::fromPath("/Volumes", true)});
  if (auto image = platform::mainBundle()->image("Badge")) {
    // The label speaks the state's language as it is now; a later change of
    // language reaches menus but not this registration.
    auto bundle = refresh()->strings();
    controller.setBadgeImage(*image, catalogue::localized(*bundle, catalogue::onOrvalune), "on");
  }
  std::weak_ptr<FinderSync*> self = self_;
  shared<platform::NotificationCenter>().observe(std::string(OV::changed()), [self] {
    if (auto alive = self.lock()) (*alive)->changed();
  });
  refresh();
}

FinderSync::~FinderSync() = default;

std::shared_ptr<const SharedState> FinderSync::refresh() {
  std::optional<platform::Date> current;
  if (auto attributes = shared<platform::FileSystem>().attributes(SharedState::url())) {
    current = attributes->modified;
  }
  // Any difference counts, an older date as much as a newer one.
  if (current != stamp_) {
    stamp_ = current;
    state_ = SharedState::load();
  }
  return state_;
}

}  // namespace ov
