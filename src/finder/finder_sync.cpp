// Start-up of the extension object, the refresh of its state, and loading a
// new state off the main thread.
#include "finder/finder_sync.h"

#include "finder/badge_set.h"
#include "menu/menus.h"
#include "platform/background.h"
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

namespace {

// The modification date of the state file, or nothing when it has none.
std::optional<platform::Date> stateDate() {
  if (auto attributes = shared<platform::FileSystem>().attributes(SharedState::url())) {
    return attributes->modified;
  }
  return std::nullopt;
}

// Builds what the state is asked most, where it is being loaded, so that the
// main thread finds it ready.
void prepare(const SharedState& state) {
  prepareBadges(state);
  Menus::prepare(state);
}

}  // namespace

struct FinderSync::Loaded {
  std::optional<platform::Date> stamp;
  std::shared_ptr<const SharedState> state;
  bool forChange = false;
  std::unordered_set<FileUrl> next;  // for a change: the files to carry the badge
};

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
  settle();
  const std::optional<platform::Date> current = stateDate();
  // Any difference counts, an older date as much as a newer one.
  if (current != stamp_) {
    stamp_ = current;
    state_ = SharedState::load();
  }
  return state_;
}

void FinderSync::changed() {
  if (loading_ || !waiting_.empty()) {
    // Its turn comes after what waits before it; then it starts at once.
    waiting_.push_back({[this] { startLoad(/*forChange=*/true, std::nullopt); }, Needs::order});
    return;
  }
  // The notification says the file was rewritten: it is read whatever its
  // date, since a rewrite within one tick of the clock keeps the old one.
  startLoad(/*forChange=*/true, std::nullopt);
}

void FinderSync::whenReady(std::function<void()> call, Needs needs) {
  if (loading_ || !waiting_.empty()) {
    waiting_.push_back({std::move(call), needs});
    return;
  }
  if (needs == Needs::state && loadIfStale()) {
    waiting_.push_back({std::move(call), needs});
    return;
  }
  call();
}

bool FinderSync::loadIfStale() {
  std::optional<platform::Date> current = stateDate();
  if (current == stamp_) return false;
  startLoad(/*forChange=*/false, current);
  return true;
}

void FinderSync::settle() {
  while (loading_) shared<platform::Background>().finish();
}

void FinderSync::startLoad(bool forChange, std::optional<std::optional<platform::Date>> stamp) {
  loading_ = true;
  auto loaded = std::make_shared<Loaded>();
  loaded->forChange = forChange;
  // Calls wait while the load is in flight, so the shown folders cannot
  // change meanwhile, and the state in use is needed no more: it goes before
  // the new one comes, and off the main thread.
  std::vector<FileUrl> shown;
  if (forChange) shown.assign(watched_.begin(), watched_.end());
  shared<platform::Background>().start(
      [loaded, stamp, shown = std::move(shown), old = std::move(state_)]() mutable {
        old.reset();
        loaded->stamp = stamp ? *stamp : stateDate();
        loaded->state = SharedState::load();
        prepare(*loaded->state);
        if (loaded->forChange) loaded->next = badgeSet(*loaded->state, shown);
      },
      [self = std::weak_ptr<FinderSync*>(self_), loaded] {
        if (auto alive = self.lock()) (*alive)->apply(*loaded);
      });
}

void FinderSync::apply(Loaded& loaded) {
  loading_ = false;
  stamp_ = loaded.stamp;
  state_ = std::move(loaded.state);
  if (loaded.forChange) sendBadges(std::move(loaded.next));
  drain();
}

void FinderSync::drain() {
  while (!loading_ && !waiting_.empty()) {
    if (waiting_.front().needs == Needs::state && loadIfStale()) return;
    auto call = std::move(waiting_.front().call);
    waiting_.pop_front();
    call();
  }
}

}  // namespace ov
