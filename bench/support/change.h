// One change notification, as the benchmarks drive it.  Kept here alone so
// that when the extension answers a change in steps (loading off the main
// thread), only these functions learn to wait for it.
#pragma once

#include "finder/finder_sync.h"

namespace ov::bench {

/// Brings the extension's state up to date with the state file: the reload
/// part of a change.
inline void reloadState(FinderSync& finder) { finder.refresh(); }

/// Runs one change notification to completion: the state is reloaded if
/// the file changed, and the badges of the shown folders follow it.
inline void completeChange(FinderSync& finder) { finder.changed(); }

}  // namespace ov::bench
