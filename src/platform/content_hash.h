// A hash of a file's bytes that every process computes alike: how a
// process tells that another one read the very bytes it would read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/files.h"

namespace ov::platform {

/// The same for the same bytes in every process and every run.
std::uint64_t contentHash(std::span<const char> bytes) noexcept;

/// The hash of what the regular file at `path` (links followed) holds now,
/// read a piece at a time, or nothing when it cannot be read whole or is
/// larger than `limit`.  `identity` is set to the file's identity, or to
/// nothing when the file changed during the read.
std::optional<std::uint64_t> fileContentHash(const std::string& path, std::size_t limit,
                                             std::optional<FileIdentity>* identity);

}  // namespace ov::platform
