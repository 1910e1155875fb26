// One change notification, as the benchmarks drive it: kept here alone so
// that only this function learns how the extension answers a change.
#pragma once

#include "finder/finder_sync.h"
#include "platform/background.h"
#include "platform/service.h"

namespace ov::bench {

/// Runs one change notification to completion: the new state is read and
/// indexed (on the platform's worker), the badges of the shown folders
/// follow it, and the work the new state starts after them (the menus'
/// data) is done too.
inline void completeChange(FinderSync& finder) {
  finder.changed();
  platform::shared<platform::Background>().finish();
}

}  // namespace ov::bench
