// The JSON form of the shared state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "state/shared_state.h"

namespace ov {

/// Reads a state by the rules of the state file: every required key present
/// and not null, every value of its type, whole numbers that fit, unknown keys
/// ignored.  One violation anywhere rejects the whole text; `where` then
/// says where, as "uploads[3].size: not a whole number".
/// The decoded state keeps `bytes`: its texts view them.
std::optional<SharedState> decodeState(std::string bytes, std::string* where = nullptr);

/// The compact JSON text of a state: every required key, optional ones only
/// when present.  Nothing when a double is not finite.
std::optional<std::string> encodeState(const SharedState& state);

}  // namespace ov
