// A fast hash of texts for the tables built from a state: 16 bytes a step,
// each step one 64 by 64 bit multiplication folded to 64 bits.  Seeded once
// per process, so that a state file cannot be made of texts that all land
// on one slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ov {

/// The seed of this process, the same from its first use to its end.
std::uint64_t textHashSeed() noexcept;

/// Hashes texts given in pieces: a path as its folder and then its name, so
/// that the hash of the folder comes on the way.
class TextHasher {
 public:
  TextHasher() : state_(textHashSeed()) {}
  /// With the seed fetched once before, for a loop over many texts.
  explicit TextHasher(std::uint64_t seed) : state_(seed) {}

  void absorb(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t a = 0, b = 0;
    if (n > 16) {
      for (; n > 16; p += 16, n -= 16) state_ = fold(load8(p) ^ kOne, load8(p + 8) ^ state_);
      // The last 16 bytes, overlapping what came before.
      a = load8(p + n - 16);
      b = load8(p + n - 8);
    } else if (n >= 8) {
      a = load8(p);
      b = load8(p + n - 8);
    } else if (n >= 4) {
      a = load4(p);
      b = load4(p + n - 4);
    } else if (n > 0) {
      const auto byte = [&](std::size_t i) {
        return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i]));
      };
      a = byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1);
    }
    state_ = fold(a ^ kOne ^ text.size(), b ^ state_ ^ kTwo);
  }

  std::uint64_t value() const { return fold(state_ ^ kTwo, kOne); }

 private:
  static constexpr std::uint64_t kOne = 0xa0761d6478bd642fu;
  static constexpr std::uint64_t kTwo = 0xe7037ed1a0b428dbu;
  __extension__ typedef unsigned __int128 Wide;  // GCC's and Clang's, on 64-bit targets

  static std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
  }
  static std::uint64_t load8(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
  }
  static std::uint64_t load4(const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
  }

  std::uint64_t state_;
};

/// The hash of one whole text.
inline std::uint64_t textHash(std::string_view text) {
  TextHasher hasher;
  hasher.absorb(text);
  return hasher.value();
}

}  // namespace ov
