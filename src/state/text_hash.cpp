#include "state/text_hash.h"

#include <chrono>

namespace ov {

// Where this program was loaded, and when it first hashed a text.
std::uint64_t textHashSeed() noexcept {
  static const std::uint64_t value = [] {
    static const int anchor = 0;
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return reinterpret_cast<std::uintptr_t>(&anchor) ^ (now * 0x9E3779B97F4A7C15u);
  }();
  return value;
}

}  // namespace ov
