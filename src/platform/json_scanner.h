// Reading a JSON document in place, token by token, in one forward pass:
// the way to read a large file straight into records of one's own, with
// no tree, no index of its structure and no callback per value.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/arena.h"

// The scanner's steps are small and taken millions of times a document:
// they are always inlined into the reader that takes them.
#define OV_JSON_INLINE __attribute__((always_inline)) inline

namespace ov::platform::json {

/// The bytes of one document in an arena, followed by padding that holds
/// only zeros.  The texts read out of it view it, so they stay valid, and
/// in place, for as long as its arena lives.
class Bytes {
 public:
  /// How far a reader may look past the end of the text.
  static constexpr std::size_t kPadding = 64;

  /// No document yet; its memory will come from `arena`.
  explicit Bytes(std::shared_ptr<Arena> arena) : arena_(std::move(arena)) {}
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;

  /// Room for a document of up to `size` bytes (and the padding after it),
  /// to be filled and then sized with `resize`.
  char* reserve(std::size_t size);
  /// The document is the first `size` bytes of the reserved room.
  void resize(std::size_t size);
  /// Copies `text` in as the document.
  void assign(std::string_view text);

  std::string_view text() const { return {data_, size_}; }
  Arena& arena() const { return *arena_; }

 private:
  std::shared_ptr<Arena> arena_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

/// What a string held besides plain ASCII characters; and for a string read
/// as a path, where its "/"s are, found on the same pass.
struct StringInfo {
  bool nonAscii = false;  // a character beyond ASCII, written or escaped
  // Of a path only:
  std::size_t lastSlash = std::string_view::npos;  // the place of its last "/"
  bool slashBeforeDot = false;                     // a "/" right before another "/" or a "."
};

namespace detail {

constexpr std::array<bool, 256> endsNumberTable() {
  std::array<bool, 256> table{};
  for (const unsigned char c : std::string_view("\0 \t\n\r,:[]{}", 11)) table[c] = true;
  return table;
}

// What may follow a number: white space, a structural character, or the
// end of the document.
inline constexpr std::array<bool, 256> kEndsNumber = endsNumberTable();

}  // namespace detail

/// A short token (at most 16 bytes) that a reader expects, such as a key
/// with its quotes and colon: made once, then compared with the document
/// in two loads.
class Literal {
 public:
  constexpr explicit Literal(std::string_view text) : text_(text) {
    for (std::size_t i = 0; i < text.size() && i < 16; ++i) {
      words_[i / 8] |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * (i % 8));
      masks_[i / 8] |= std::uint64_t{0xFF} << (8 * (i % 8));
    }
  }

  std::size_t size() const { return text_.size(); }

  /// Whether the bytes at `p`, which may be read 16 bytes on, begin with it.
  OV_JSON_INLINE bool at(const char* p) const {
    if constexpr (std::endian::native == std::endian::little) {
      std::uint64_t first, second;
      std::memcpy(&first, p, 8);
      std::memcpy(&second, p + 8, 8);
      return (((first ^ words_[0]) & masks_[0]) | ((second ^ words_[1]) & masks_[1])) == 0;
    }
    return std::memcmp(p, text_.data(), text_.size()) == 0;
  }

 private:
  std::string_view text_;
  std::uint64_t words_[2] = {0, 0};
  std::uint64_t masks_[2] = {0, 0};
};

/// Reads the tokens of one document, which must stay in its Bytes while the
/// scanner and the texts it gave out are used.  `peek` skips white space
/// and tells what comes next; a value operation then reads the token the
/// scanner stands at.  Each reports a token of another kind, or bytes that
/// are not JSON, as failure (false); the scanner then stands somewhere
/// inside the token, and the document is not to be read further.
///
/// The rules are those of JSON (RFC 8259) with nothing added: UTF-8 only,
/// escapes and surrogate pairs checked, numbers as the grammar writes them.
/// Two limits of the reader this one replaced stay, so that a file is taken
/// or refused as before: a number must lie within the range of a double,
/// and its exponent be written in at most 19 digits.  The zeros after the
/// document stop every scan, so that no step needs to test for the end.
class Scanner {
 public:
  explicit Scanner(const Bytes& bytes)
      : p_(bytes.text().data()),
        end_(bytes.text().data() + bytes.text().size()),
        arena_(&bytes.arena()) {}

  /// Skips white space; then the first byte of the next token, which tells
  /// its kind: '{', '[', '"', 't' or 'f', 'n', '-' or a digit, or one of
  /// ",:]}".  Zero at the end of the document.
  OV_JSON_INLINE char peek() {
    skipSpace();
    return *p_;
  }

  /// Consumes the next token when it is the structural character `c`.
  OV_JSON_INLINE bool consume(char c) {
    skipSpace();
    if (*p_ != c) return false;
    ++p_;
    return true;
  }

  /// Consumes `key` (a key with its quotes and colon) when the document has
  /// it next, written exactly so (no white space, no escapes): how a reader
  /// that knows which key usually comes next takes it without reading it
  /// as a string.
  OV_JSON_INLINE bool literalKey(const Literal& key) {
    skipSpace();
    if (!key.at(p_)) return false;
    p_ += key.size();
    return true;
  }

  /// A key and the colon after it; the key decoded, valid until the next
  /// key is read.
  bool key(std::string_view& out) {
    skipSpace();
    if (*p_ != '"') return false;
    StringInfo info;
    if (!string(out, info, Decoded::scratch)) return false;
    return consume(':');
  }

  /// The string the scanner stands at: its decoded text, a view of the
  /// document's own bytes when it has no escapes, else of a decoded copy in
  /// the arena.
  OV_JSON_INLINE bool string(std::string_view& out, StringInfo& info) {
    if (*p_ != '"') return false;
    return string(out, info, Decoded::arena);
  }

  /// The same for a string that is a path, with its "/"s in `info`.
  OV_JSON_INLINE bool path(std::string_view& out, StringInfo& info) {
    if (*p_ != '"') return false;
    const char* const start = p_ + 1;
    const char* nonAscii = nullptr;
    const char* stop = scanPath(start, nonAscii, info);
    if (*stop != '"') {
      if (!special(start, stop, nonAscii, out, info, Decoded::arena)) return false;
      info.slashBeforeDot = false;
      slashes(out, info);
      return true;
    }
    return finish(start, stop, nonAscii, out, info);
  }

  /// The literal the scanner stands at.
  OV_JSON_INLINE bool boolean(bool& out) {
    static constexpr Literal kTrue("true"), kFalse("false");
    if (kTrue.at(p_)) {
      out = true;
      p_ += 4;
      return true;
    }
    if (kFalse.at(p_)) {
      out = false;
      p_ += 5;
      return true;
    }
    return false;
  }
  OV_JSON_INLINE bool null() {
    static constexpr Literal kNull("null");
    if (!kNull.at(p_)) return false;
    p_ += 4;
    return true;
  }

  /// The number the scanner stands at, as the nearest double; a number
  /// beyond the range of a double is refused, one too small for it reads
  /// as zero.
  OV_JSON_INLINE bool number(double& out) {
    Plain n;
    if (plain(n) && n.digits <= (std::uint64_t{1} << 53) && n.fraction <= 22) {
      // The digits and the power of ten are exact doubles, so one division
      // rounds correctly (Clinger's fast path).
      double d = static_cast<double>(n.digits);
      if (n.fraction) d /= kPowersOfTen[n.fraction];
      out = n.negative ? -d : d;
      p_ = n.end;
      return true;
    }
    return numberInFull(out);
  }

  /// The number the scanner stands at, when its value is whole and fits:
  /// 1, 1.0 and 1e2 are whole, 1.5 is not; an integer literal (no fraction,
  /// no exponent) must fit exactly.  False also for bytes that are not a
  /// number at all.
  OV_JSON_INLINE bool int64(std::int64_t& out) {
    Plain n;
    if (plain(n) && n.fraction == 0) {
      out = n.negative ? -static_cast<std::int64_t>(n.digits) : static_cast<std::int64_t>(n.digits);
      p_ = n.end;
      return true;
    }
    return int64InFull(out);
  }
  bool uint32(std::uint32_t& out);

  /// How `skip` takes numbers.
  enum class Numbers {
    asRead,   // as `number` reads them: within the doubles, exponents of at most 19 digits
    grammar,  // as the JSON grammar writes them, of any size
  };

  /// Reads the next value through, checking all of it, and drops it.
  /// Nesting has no limit besides the document's size: the depth is kept
  /// in a bit per level, not on the call stack.
  bool skip(Numbers numbers = Numbers::asRead);

  /// How many bytes of the document are left to read.
  std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }

  /// Whether nothing but white space is left.
  bool atEnd() {
    skipSpace();
    return p_ == end_;
  }

 private:
  enum class Decoded { arena, scratch };

  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

  OV_JSON_INLINE void skipSpace() {
    while (static_cast<unsigned char>(*p_) <= ' ' && isSpace(*p_)) ++p_;
  }
  OV_JSON_INLINE static bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
  }

  // A number written the common way: an integer part and perhaps a
  // fraction, no exponent, at most 15 digits before the point, and all of
  // it within the next 16 bytes or so; followed by what may follow a number.
  struct Plain {
    const char* end;
    std::uint64_t digits = 0;  // all of them, point left out: fewer than 10^15
    unsigned fraction = 0;     // of them after the point
    bool negative;
  };

  // Reads a number of that shape at p_, without moving; false for a number
  // of any other shape, or no number, which the full reader then decides.
  // Eight bytes at a time, as a word in which each byte is exclusive-ored
  // with '0': a digit is then a byte from 0 to 9.  A point inside a word
  // is squeezed out, so that "1602365705.96" takes two conversions.
  OV_JSON_INLINE bool plain(Plain& n) const {
    if constexpr (std::endian::native != std::endian::little) return false;
    const char* p = p_;
    n.negative = *p == '-';
    p += n.negative;
    std::uint64_t x = load(p) ^ kZeros;
    unsigned run = digitCount(x);
    // A leading zero stands alone before the point.
    if (run == 0 || ((x & 0xFF) == 0 && run > 1)) return false;
    if (run == 8) {
      n.digits = digitsValue(x, 8);
      p += 8;
      x = load(p) ^ kZeros;
      run = digitCount(x);
      if (run == 8) return false;
    }
    // `run` digits (up to 7) at p, then perhaps a point and the fraction,
    // which must end inside this word.
    std::uint64_t part = x;
    unsigned digits = run;
    if (run < 7 && ((x >> (8 * run)) & 0xFF) == ('.' ^ '0')) {
      // The bytes shifted in at the top look like zeros: a fraction that
      // reaches them may go on past the word.
      const unsigned fraction = digitCount(x >> (8 * (run + 1)));
      if (fraction == 0 || fraction >= 7 - run) return false;
      part = (x & lowBytes(run)) | ((x >> 8) & lowBytes(run + fraction) & ~lowBytes(run));
      digits = run + fraction;
      n.fraction = fraction;
      p += 1 + fraction;
    }
    p += run;
    if (digits) n.digits = n.digits * kScale[digits] + digitsValue(part, digits);
    n.end = p;
    return endsNumber(*p);
  }

  static constexpr std::uint64_t kZeros = 0x3030303030303030u;
  OV_JSON_INLINE static std::uint64_t load(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
  }
  // The low `count` bytes of a word (count up to 7).
  OV_JSON_INLINE static std::uint64_t lowBytes(unsigned count) {
    return (std::uint64_t{1} << (8 * count)) - 1;
  }
  // How many bytes from the first are digits, in a word of bytes
  // exclusive-ored with '0': a byte from 10 up reaches the high bit when
  // 0x76 is added to it, or has it already.  A carry out of a byte that is
  // no digit only disturbs the bytes after it, which do not count.
  OV_JSON_INLINE static unsigned digitCount(std::uint64_t x) {
    const std::uint64_t other = ((x + 0x7676767676767676u) | x) & 0x8080808080808080u;
    return other ? static_cast<unsigned>(std::countr_zero(other)) / 8 : 8;
  }
  // The value of the first `count` digits (1 to 8) of such a word: moved to
  // its top, below them zeros, then combined in pairs, fours and eights.
  OV_JSON_INLINE static std::uint64_t digitsValue(std::uint64_t x, unsigned count) {
    x <<= 8 * (8 - count);
    x = (x * 10) + (x >> 8);
    return (((x & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
            (((x >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
           32;
  }
  static constexpr std::uint64_t kScale[] = {1,      10,      100,      1000,     10000,
                                             100000, 1000000, 10000000, 100000000};

  OV_JSON_INLINE static bool endsNumber(char c) {
    return detail::kEndsNumber[static_cast<unsigned char>(c)];
  }

  // The numbers of every other shape, by the full grammar.
  bool numberInFull(double& out);
  bool int64InFull(std::int64_t& out);

  // The string at p_ (its opening quote): the common case, no escapes,
  // here; the rest out of line.
  OV_JSON_INLINE bool string(std::string_view& out, StringInfo& info, Decoded decoded) {
    const char* const start = p_ + 1;
    const char* nonAscii = nullptr;
    const char* stop = scanString(start, nonAscii);
    if (*stop != '"') return special(start, stop, nonAscii, out, info, decoded);
    return finish(start, stop, nonAscii, out, info);
  }

  // A string without escapes from `start` to its closing quote at `stop`.
  OV_JSON_INLINE bool finish(const char* start, const char* stop, const char* nonAscii,
                             std::string_view& out, StringInfo& info) {
    if (nonAscii) {
      info.nonAscii = true;
      if (!validUtf8(nonAscii, stop)) return false;
    }
    out = std::string_view(start, static_cast<std::size_t>(stop - start));
    p_ = stop + 1;
    return true;
  }

#if defined(__SSE2__)
  // The bytes of the 16 at `p` that end a string's plain run (a quote, a
  // backslash, a control character), and those beyond ASCII, as bits.
  OV_JSON_INLINE static unsigned stops(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i control = _mm_set1_epi8(0x1F);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
        _mm_cmpeq_epi8(_mm_max_epu8(v, control), control))));
  }
  OV_JSON_INLINE static unsigned highs(const char* p) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
  }
  OV_JSON_INLINE static unsigned equal(const char* p, char c) {
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(c))));
  }
#endif

  // The first byte from `p` on that ends a string's plain run: a quote, a
  // backslash or a control character (the zeros after the document are
  // one).  `nonAscii` is set to the first byte beyond ASCII before it, if
  // any.
  OV_JSON_INLINE static const char* scanString(const char* p, const char*& nonAscii) {
#if defined(__SSE2__)
    // Thirty-two bytes a step, as two halves whose bits are joined.
    for (;;) {
      const unsigned stop = stops(p) | (stops(p + 16) << 16);
      const unsigned high = highs(p) | (highs(p + 16) << 16);
      if (stop) {
        const unsigned at = static_cast<unsigned>(std::countr_zero(stop));
        const unsigned before = high & ((1u << at) - 1);
        if (before && !nonAscii) nonAscii = p + std::countr_zero(before);
        return p + at;
      }
      if (high && !nonAscii) nonAscii = p + std::countr_zero(high);
      p += 32;
    }
#else
    for (;; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c == '"' || c == '\\' || c < 0x20) return p;
      if (c >= 0x80 && !nonAscii) nonAscii = p;
    }
#endif
  }

  // The same for a path, noting its "/"s on the way: each chunk's "/"s and
  // "."s as bits, a "/" before either being a bit that the "/"s shifted by
  // one place (and the last chunk's last "/") meet.
  OV_JSON_INLINE static const char* scanPath(const char* p, const char*& nonAscii,
                                             StringInfo& info) {
#if defined(__SSE2__)
    const char* const start = p;
    unsigned carried = 0;  // a "/" ended the last step
    for (;;) {
      const unsigned stop = stops(p) | (stops(p + 16) << 16);
      const unsigned high = highs(p) | (highs(p + 16) << 16);
      // Only the bytes before the step's first stop belong to the string.
      const unsigned inside = stop ? (1u << std::countr_zero(stop)) - 1 : ~0u;
      const unsigned slashes = (equal(p, '/') | (equal(p + 16, '/') << 16)) & inside;
      const unsigned dots = (equal(p, '.') | (equal(p + 16, '.') << 16)) & inside;
      if (((slashes << 1) | carried) & (slashes | dots)) info.slashBeforeDot = true;
      if (slashes) {
        info.lastSlash = static_cast<std::size_t>(p - start) + 31 -
                         static_cast<std::size_t>(std::countl_zero(slashes));
      }
      carried = slashes >> 31;
      if (high & inside && !nonAscii) nonAscii = p + std::countr_zero(high & inside);
      if (stop) return p + std::countr_zero(stop);
      p += 32;
    }
#else
    const char* const stop = scanString(p, nonAscii);
    slashes(std::string_view(p, static_cast<std::size_t>(stop - p)), info);
    return stop;
#endif
  }

  // The "/"s of a path, one byte at a time.
  static void slashes(std::string_view path, StringInfo& info) {
    info.lastSlash = path.rfind('/');
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      if (path[i] == '/' && (path[i + 1] == '/' || path[i + 1] == '.')) info.slashBeforeDot = true;
    }
  }

  // A string with escapes, or one that does not end: decoded and checked
  // out of line.
  bool special(const char* start, const char* stop, const char* nonAscii, std::string_view& out,
               StringInfo& info, Decoded decoded);
  static bool validUtf8(const char* begin, const char* end);

  const char* p_;
  const char* end_;
  Arena* arena_;
  std::string scratch_;                // a decoded key with escapes
  std::vector<std::uint64_t> deeper_;  // skip's kinds of levels beyond 64
};

}  // namespace ov::platform::json
