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
std::optional<platform::Date> stateDate(const std::string& file) {
  if (auto attributes = shared<platform::FileSystem>().attributes(file)) {
    return attributes->modified;
  }
  return std::nullopt;
}

}  // namespace

struct FinderSync::Loaded {
  std::optional<platform::Date> stamp;
  std::shared_ptr<const SharedState> state;
  bool forChange = false;
  // For a change: the files to carry the badge, and how that differs from
  // the badged set.
  BadgeChange badges;
};

FinderSync::FinderSync()
    : state_(std::make_shared<const SharedState>()),
      self_(std::make_shared<FinderSync*>(this)),
      stateFile_(SharedState::url()) {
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

FinderSync::~FinderSync() {
  // Work on the worker holds nothing of this object, but it uses the
  // services the host installed for it, which may go right after it: that
  // work ends first.  What it would have brought back finds no one.
  self_.reset();
  shared<platform::Background>().finish();
}

std::shared_ptr<const SharedState> FinderSync::refresh() {
  settle();
  const std::optional<platform::Date> current = stateDate(stateFile_);
  // Any difference counts, an older date as much as a newer one.
  if (current != stamp_) {
    stamp_ = current;
    state_ = SharedState::load();
  }
  return state_;
}

void FinderSync::changed() {
  if (loading_ || !waiting_.empty()) {
    // A change already waiting at the end will read the file after this
    // notification too: the two are one, as if both had come together.  A
    // stream of saves then never holds a call back more than one load.
    if (!waiting_.empty() && waiting_.back().change) return;
    // Its turn comes after what waits before it; then it starts at once.
    waiting_.push_back(
        {[this] { startLoad(/*forChange=*/true, std::nullopt); }, Needs::order, true});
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
  std::optional<platform::Date> current = stateDate(stateFile_);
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
  // The badged set does not change either, so the worker may read it and
  // work out the difference: the main thread then only sends it.
  std::vector<FileUrl> shown;
  // Shared only because a job must be copyable.
  auto spare = std::make_shared<BadgeSet>();
  if (forChange) {
    shown.assign(watched_.begin(), watched_.end());
    *spare = std::move(spare_);
  }
  shared<platform::Background>().start(
      [loaded, stamp, shown = std::move(shown), old = std::move(state_), badged = &badged_, spare,
       file = stateFile_]() mutable {
        old.reset();
        loaded->stamp = stamp ? *stamp : stateDate(file);
        loaded->state = SharedState::load();
        // What badges ask of the state is built here, so that the main
        // thread finds it ready.
        prepareBadges(*loaded->state);
        if (!loaded->forChange) return;
        loaded->badges = badgeChange(*loaded->state, shown, *badged, std::move(*spare));
      },
      [self = std::weak_ptr<FinderSync*>(self_), loaded] {
        if (auto alive = self.lock()) (*alive)->apply(*loaded);
      });
}

void FinderSync::apply(Loaded& loaded) {
  stamp_ = loaded.stamp;
  state_ = std::move(loaded.state);
  if (loaded.forChange) {
    // The load ends once its badges are out; calls keep waiting till then.
    sending_.emplace(Sending{std::move(loaded.badges)});
    sendBadges();
    return;
  }
  applied();
}

void FinderSync::applied() {
  loading_ = false;
  // What menus ask of the state is built next on the worker, after the
  // badges went out; a menu that comes sooner builds what it needs itself.
  shared<platform::Background>().start(
      [state = state_, target = static_cast<const void*>(this)] {
        Menus::prepare(*state, target, std::string(kRunAction));
      },
      [] {});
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
