// Menu dispatch: the menu for the selection, and the ask of a chosen item.
#include "finder/finder_sync.h"

#include <algorithm>

#include "menu/menus.h"
#include "platform/bundle.h"
#include "platform/controller.h"
#include "platform/service.h"
#include "state/ov.h"

namespace ov {

std::shared_ptr<const platform::Menu> FinderSync::menu(std::int64_t kind) {
  // Only the menu for the selected items; the window, sidebar and toolbar
  // menus get nothing.
  if (kind != 0) return nullptr;
  auto selection = platform::shared<platform::Controller>().selectedItemURLs();
  // A selection without an audio file has no menu whatever the state says.
  // File managers ask for the menu of every selection as it changes, empty
  // or a folder chosen when going up, often while a save is being read.
  //
  // Whatever the selection, the menu waits for nothing: a load in flight
  // or the menus' data being built would hold the file manager's window
  // for as long.  It is made of the newest state whose menus' data is in,
  // and a due or stale load starts, as a call that waits would start it
  // (not from among the calls that waited, which run on their load).  Its
  // asks replace the last menu's at once: a choice of an earlier menu is
  // checked against its own menu built again before it runs.
  if (!draining_ && waiting_.empty() && !blocked(Needs::state) && !startDueLoad()) loadIfStale();
  look(false);
  targetsOf_ = menuStates_;
  if (!menuState_ || !selection || std::none_of(selection->begin(), selection->end(), OV::isAudio)) {
    targets_.clear();
    return nullptr;
  }
  auto state = menuState_;
  auto icon = platform::mainBundle()->image("MenuTile");
  // The selection holds an audio file: a selection without one left above.
  Menus::Built built = Menus::build(*selection, *state, icon, this, std::string(kRunAction));
  targets_ = std::move(built.asks);
  return built.menu;
}

void FinderSync::run(std::int64_t tag) {
  await(Needs::order);
  if (tag < 0 || static_cast<std::uint64_t>(tag) >= targets_.size()) return;
  // A copy: sending must not depend on targets staying as they are.
  const Ask ask = targets_[static_cast<std::size_t>(tag)];
  ask.send();
}

}  // namespace ov
