// A hash of a file's bytes that every process computes alike: how a
// process tells that another one read the very bytes it would read.
#pragma once

#include <cstdint>
#include <span>

namespace ov::platform {

/// The same for the same bytes in every process and every run.
std::uint64_t contentHash(std::span<const char> bytes) noexcept;

}  // namespace ov::platform
