// The floor of reading a state file: the file in one read into a buffer
// kept from the last time, simdjson's DOM parser over it (also kept), then
// a visit of every value, key and string in the document: the least that a
// reader of every field must do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ov::bench {

/// Reads the file, parses it and walks every field; a sum of what the walk
/// saw (so that none of it can be left out), or nothing when the file
/// cannot be read or is not JSON.
std::optional<std::uint64_t> walkJsonFile(const std::string& path);

}  // namespace ov::bench
