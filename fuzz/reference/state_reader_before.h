// The state reader as it was, for the state fuzzer to compare with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "state/shared_state.h"

namespace ov::fuzz::reference {

/// What the state reader before the present one made of `bytes`: the same
/// rules, on simdjson's On-Demand parser.
std::optional<SharedState> decodeState(std::string_view bytes, std::string* where);

}  // namespace ov::fuzz::reference
