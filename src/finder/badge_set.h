// Which files carry the badge after a change: the confirmed uploads of the
// folders shown.
#pragma once

#include <unordered_set>
#include <vector>

#include "platform/file_url.h"
#include "state/shared_state.h"

namespace ov {

/// Builds the per-state index behind `badgeSet`; any thread.
void prepareBadges(const SharedState& state);

/// The standardised URLs of the uploads whose own folder is one of `shown`
/// and that `onOrvalune` confirms.  A pure function of its arguments, so it
/// may run on the worker that loaded the state.
std::unordered_set<platform::FileUrl> badgeSet(const SharedState& state,
                                               const std::vector<platform::FileUrl>& shown);

}  // namespace ov
