/*
 * Hashes a span of bytes to 64 bits with unseeded XXH3.
 */
#include <xxhash.h>

#include "platform/content_hash.h"

namespace ov::platform {

std::uint64_t contentHash(std::span<const char> bytes) noexcept {
  return XXH3_64bits(bytes.data(), bytes.size());
}

}  // namespace ov::platform
