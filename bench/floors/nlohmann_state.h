// The peer of the state reader: nlohmann-json, a widely used JSON library,
// decoding the state file into the same records by the same rules.  Used
// only to compare with.
#pragma once

#include <optional>
#include <string_view>

#include "state/shared_state.h"

namespace ov::bench {

/// The state in `bytes`, or nothing when they break any rule of the format.
std::optional<SharedState> nlohmannDecode(std::string_view bytes);

}  // namespace ov::bench
