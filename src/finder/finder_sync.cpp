// Start-up of the extension object, the refresh of its state, and loading a
// new state off the main thread.
#include "finder/finder_sync.h"

#include <utility>

#include "finder/badge_set.h"
#include "menu/menus.h"
#include "menu/song_matching.h"
#include "platform/arena.h"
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
  std::optional<platform::FileIdentity> read;
  std::shared_ptr<const SharedState> state;
  bool forChange = false;
  bool reread = true;   // false: the state in use, whose file is unchanged
  bool prepare = true;  // the menus' data of the state is to be built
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
  std::weak_ptr<FinderSync*> self = self_;
  shared<platform::NotificationCenter>().observe(std::string(OV::changed()), [self] {
    if (auto alive = self.lock()) (*alive)->changed();
  });
  // The first state is read in the background too: a file manager starts
  // its window meanwhile, and what asks for the state waits for it.
  auto image = platform::mainBundle()->image("Badge");
  // With no state file, the empty state is the one in, menus' data and all.
  if (!loadIfStale()) menusReady(state_);
  if (!image) return;
  // Registered before any call that waits for the state, in its language.
  if (loading_) {
    waiting_.push_back({[this, image = *image] { registerBadge(image); }, Needs::state});
  } else {
    registerBadge(*image);
  }
}

FinderSync::~FinderSync() {
  // Work on the worker holds nothing of this object, but it uses the
  // services the host installed for it, which may go right after it: that
  // work ends first.  What it would have brought back finds no one.
  self_.reset();
  shared<platform::Background>().finish();
}

void FinderSync::registerBadge(const platform::Image& image) {
  // The label speaks the state's language as it is now; a later change of
  // language reaches menus but not this registration.
  auto bundle = state_->strings();
  shared<platform::Controller>().setBadgeImage(
      image, catalogue::localized(*bundle, catalogue::onOrvalune), "on");
}

std::shared_ptr<const SharedState> FinderSync::refresh() {
  await(Needs::state);
  return state_;
}

void FinderSync::changed() {
  if (loading_ || settling_ || !waiting_.empty()) {
    // Read once the calls given before it have run, on the state they were
    // given for.  Notifications that come meanwhile are the same load.
    due_ = true;
    return;
  }
  startChange();
}

bool FinderSync::stillRead() const {
  // The identity is kept only when any later change must show in it; the
  // file is looked at here, after the notification, so a rewrite that it
  // announces shows.
  return read_ && shared<platform::FileSystem>().identity(stateFile_) == read_;
}

void FinderSync::startChange() {
  // The notification says the file was rewritten: it is read whatever its
  // date, since a rewrite within one tick of the clock keeps the old one;
  // unless the file is still the very one the last load read, as when a
  // call saw the new date before the notification came.  Its badges follow
  // all the same.
  startLoad(/*forChange=*/true, std::nullopt, /*reread=*/!stillRead());
}

bool FinderSync::blocked(Needs needs) const {
  return loading_ || (needs == Needs::menus && preparing_);
}

void FinderSync::whenReady(std::function<void()> call, Needs needs) {
  const bool looks = waiting_.empty() && !blocked(needs) && needs != Needs::order;
  if (looks && !startDueLoad()) loadIfStale(/*onceATurn=*/needs == Needs::state);
  if (!waiting_.empty() || blocked(needs)) {
    waiting_.push_back({std::move(call), needs});
    return;
  }
  // The call runs on the state just looked at: what it asks of the state
  // (a badge, in a file manager that asks for two thousand of them while a
  // folder opens) looks no further, as a call run after a load does not.
  struct Restore {
    bool& flag;
    bool was;
    ~Restore() { flag = was; }
  } restore{dateChecked_, std::exchange(dateChecked_, dateChecked_ || looks)};
  call();
}

bool FinderSync::startDueLoad() {
  if (!due_ || loading_ || settling_ || !waiting_.empty()) return false;
  due_ = false;
  startChange();
  return true;
}

bool FinderSync::loadIfStale(bool onceATurn) {
  // A badge's call looks at the file's date once a turn of the host's main
  // loop: a file manager asks for the badges of many items in one turn
  // (each item a save moved is asked for again inside its announcement),
  // and each look is a call to the file system on its main thread.  A
  // rewrite is seen from the next turn on, and its notification reads it
  // anyway; menus and what they run look every time.
  if (onceATurn && dateLooked_) return false;
  std::optional<platform::Date> current = stateDate(stateFile_);
  if (current == stamp_) {
    if (!std::exchange(dateLooked_, true)) {
      shared<platform::Background>().later([self = std::weak_ptr<FinderSync*>(self_)] {
        if (auto alive = self.lock()) (*alive)->dateLooked_ = false;
      });
    }
    return false;
  }
  startLoad(/*forChange=*/false, current);
  return true;
}

void FinderSync::await(Needs needs) {
  // A call that waited has its load behind it: it runs on that state, even
  // if the file moved since.
  if (draining_) return;
  if (!blocked(needs) && needs != Needs::order && !dateChecked_) {
    if (!startDueLoad()) loadIfStale();
  }
  if (!blocked(needs) && waiting_.empty()) return;
  // Badges of the load go out at once, and a change that comes due meanwhile
  // waits for the next turn of the main loop: this call waits for one load.
  settling_ = true;
  shared<platform::Background>().finish();
  settling_ = false;
  if (due_) {
    shared<platform::Background>().later([self = std::weak_ptr<FinderSync*>(self_)] {
      if (auto alive = self.lock()) (*alive)->startDueLoad();
    });
  }
}

void FinderSync::settle() {
  settling_ = true;
  for (;;) {
    if (!loading_ && !preparing_ && waiting_.empty()) {
      if (!due_) break;
      due_ = false;
      startChange();
    }
    shared<platform::Background>().finish();
  }
  settling_ = false;
}

void FinderSync::startLoad(bool forChange, std::optional<std::optional<platform::Date>> stamp,
                           bool reread, bool prepare) {
  loading_ = true;
  auto loaded = std::make_shared<Loaded>();
  loaded->forChange = forChange;
  loaded->reread = reread;
  loaded->prepare = reread || prepare;
  if (!reread) {
    // The state in use is what the file holds: only its badges are worked out.
    loaded->stamp = stamp_;
    loaded->read = read_;
  }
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
      [loaded, stamp, reread, shown = std::move(shown), old = std::move(state_),
       badged = &badged_, spare, file = stateFile_]() mutable {
        auto take = [&](std::shared_ptr<const SharedState> state, BadgeSet reuse) {
          loaded->state = std::move(state);
          // What badges ask of the state is built here, so that the main
          // thread finds it ready.
          prepareBadges(*loaded->state);
          if (!loaded->forChange) return;
          loaded->badges = badgeChange(*loaded->state, shown, *badged, std::move(reuse));
        };
        if (reread) {
          old.reset();
          loaded->stamp = stamp ? *stamp : stateDate(file);
        }
        try {
          take(reread ? SharedState::load(&loaded->read) : std::move(old), std::move(*spare));
        } catch (...) {
          // A state whose indexes the memory cannot hold counts as one that
          // cannot be read: the empty state, which no file's identity stands for.
          loaded->read.reset();
          take(std::make_shared<const SharedState>(), BadgeSet());
        }
      },
      [self = std::weak_ptr<FinderSync*>(self_), loaded] {
        if (auto alive = self.lock()) (*alive)->apply(*loaded);
      });
}

void FinderSync::apply(Loaded& loaded) {
  stamp_ = loaded.stamp;
  read_ = loaded.read;
  state_ = std::move(loaded.state);
  if (!loaded.forChange && due_ && stillRead()) {
    // A call's load read the file whose notification came meanwhile: that
    // change has only its badges to work out, and does so before the menus'
    // data, as the load of a change does, while the calls keep waiting.
    due_ = false;
    startLoad(/*forChange=*/true, std::nullopt, /*reread=*/false, /*prepare=*/true);
    return;
  }
  if (loaded.prepare) prepareMenus();
  if (loaded.forChange) {
    // The load ends once its badges are out; calls keep waiting till then.
    sending_.emplace(Sending{std::move(loaded.badges)});
    sendBadges();
    return;
  }
  applied();
}

void FinderSync::prepareMenus() {
  // What menus ask of the state is built next on the worker, while the
  // badges go out here; a menu waits for it rather than build it twice.
  preparing_ = true;
  shared<platform::Background>().start(
      [state = state_, target = static_cast<const void*>(this)] {
        Menus::prepare(*state, target, std::string(kRunAction));
      },
      [self = std::weak_ptr<FinderSync*>(self_), state = state_] {
        if (auto alive = self.lock()) {
          (*alive)->preparing_ = false;
          (*alive)->menusReady(state);
          (*alive)->drain();
        }
      });
}

void FinderSync::menusReady(std::shared_ptr<const SharedState> state) {
  auto previous = std::exchange(menuState_, std::move(state));
  ++menuStates_;
  if (menusChanged) menusChanged();
  // The state it replaces may be the last hold on a large one, whose
  // derived data is many small blocks: they are freed on the worker.
  if (previous && previous.use_count() == 1) {
    shared<platform::Background>().start([previous = std::move(previous)]() mutable { previous.reset(); },
                                         [] {});
  }
  releaseWhenQuiet();
}

void FinderSync::releaseWhenQuiet(std::chrono::milliseconds delay) {
  shared<platform::Background>().after(
      delay, [self = std::weak_ptr<FinderSync*>(self_), states = menuStates_] {
        auto alive = self.lock();
        // A state that came since starts its own wait.
        if (!alive || (*alive)->menuStates_ != states || (*alive)->loading_) return;
        (*alive)->share();
      });
}

void FinderSync::share() {
  struct Shared {
    std::shared_ptr<const SharedState> read, made;
    bool later = false;
  };
  auto job = std::make_shared<Shared>(Shared{state_, nullptr, false});
  shared<platform::Background>().start(
      [job, target = static_cast<const void*>(this)] {
        // One copy of the state in memory for every process of the
        // container, with menus' data of its own.
        if (auto view = SharedState::shared(*job->read, &job->later)) {
          Menus::adopt(*job->read, *view);
          Menus::prepare(*view, target, std::string(kRunAction));
          job->made = std::move(view);
        }
        // What only speeds up the next state's menus' data goes while the
        // states stay as they are; it costs that state a few milliseconds.
        OV::forgetEarlierBases();
      },
      [self = std::weak_ptr<FinderSync*>(self_), job, states = menuStates_] {
        auto read = std::move(job->read);
        if (auto alive = self.lock()) {
          (*alive)->useShared(std::move(read), std::move(job->made), job->later, states);
        }
      });
}

void FinderSync::useShared(std::shared_ptr<const SharedState> read,
                           std::shared_ptr<const SharedState> made, bool later,
                           std::uint64_t states) {
  const bool current =
      state_ == read && menuState_ == read && menuStates_ == states && !loading_;
  if (current && made) {
    // The same state laid out elsewhere: menus made of either are alike,
    // so the asks of one made before still stand.
    state_ = made;
    menuState_ = std::move(made);
  } else if (current && later) {
    // No other process would use it yet: one started later may lay out the
    // same state, or want this one's.
    releaseWhenQuiet(kShareAgain);
  }
  // The state read may be a large one's last hold, and unmapping a large
  // block takes a while: both on the worker, the block of the state read
  // then among those given back, with the badge set kept for the next
  // load's memory while states stay as they are.
  auto spare = std::make_shared<BadgeSet>(current ? std::move(spare_) : BadgeSet{});
  shared<platform::Background>().start(
      [read = std::move(read), spare = std::move(spare)]() mutable {
        read.reset();
        spare.reset();
        shared<platform::LargeBlocks>().release();
      },
      [] {});
}

void FinderSync::applied() {
  loading_ = false;
  drain();
}

void FinderSync::drain() {
  // Reentered from a call that runs here: the outer loop goes on.
  if (draining_) return;
  draining_ = true;
  while (!waiting_.empty() && !blocked(waiting_.front().needs)) {
    auto call = std::move(waiting_.front().call);
    waiting_.pop_front();
    call();
  }
  draining_ = false;
  startDueLoad();
}

}  // namespace ov
