// The JSON form of the shared state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/json_scanner.h"
#include "state/shared_state.h"

namespace ov {

/// Reads a state by the rules of the state file: every required key present
/// and not null, every value of its type, whole numbers that fit, unknown keys
/// ignored.  One violation anywhere rejects the whole text; `where` then
/// says where, as "uploads[3].size: not a whole number".
std::optional<SharedState> decodeState(std::string_view bytes, std::string* where = nullptr);

/// The same for a document already in its arena, read where it lies: the
/// state keeps it, and its texts view it.
std::optional<SharedState> decodeState(std::shared_ptr<platform::json::Bytes> document,
                                       std::string* where = nullptr);

/// An arena for a state read from `size` bytes, with its first block sized
/// for the document and the records made from it.
std::shared_ptr<platform::Arena> stateArena(std::size_t size);

/// The compact JSON text of a state: every required key, optional ones only
/// when present.  Nothing when a double is not finite.
std::optional<std::string> encodeState(const SharedState& state);

}  // namespace ov
