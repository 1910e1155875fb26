// The generator's randomness: a fixed algorithm (SplitMix64) rather than the
// standard library's distributions, whose results differ between library
// versions, so a synthetic account is the same bytes everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ov::synth {

/// Mixes two values into a well-spread 64-bit value: seeds of independent
/// streams, one per entry and purpose.
constexpr std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  std::uint64_t z = a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ull;
    return mix(state_, 0);
  }

  /// A value in [0, n); 0 when n is 0.  The modulo bias is far below
  /// anything a benchmark could notice.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }

  /// A value in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

  bool chance(double p) { return unit() < p; }

 private:
  std::uint64_t state_;
};

}  // namespace ov::synth
