#include "state/text_hash.h"

#include <chrono>

namespace ov {

namespace {
const int anchor = 0;
}  // namespace

// Where this program was loaded, and when it started.
const std::uint64_t textHashSeed =
    reinterpret_cast<std::uintptr_t>(&anchor) ^
    (static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) *
     0x9E3779B97F4A7C15u);

}  // namespace ov
