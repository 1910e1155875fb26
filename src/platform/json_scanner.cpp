// The parts of the scanner that the common case does not need: escapes,
// UTF-8 beyond ASCII, numbers, and values read only to be skipped.
#include "platform/json_scanner.h"

#include <charconv>
#include <cmath>

#include "platform/text.h"
#include "platform/utf8.h"

namespace ov::platform::json {

char* Bytes::reserve(std::size_t size) {
  size_ = 0;
  data_ = static_cast<char*>(arena_->allocate(size + kPadding, 64));
  return data_;
}

void Bytes::resize(std::size_t size) {
  size_ = size;
  // Every scan stops at the zeros after the document: the room may be
  // memory that an earlier document used, and a file may come out shorter
  // than the room made for it.
  std::memset(data_ + size, 0, kPadding);
}

void Bytes::assign(std::string_view text) {
  std::memcpy(reserve(text.size()), text.data(), text.size());
  resize(text.size());
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits after "\u"; the zeros after the document are none.
int hex4(const char* p) {
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hexValue(p[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// A number as JSON writes it, taken apart: its digits as one integer (exact
// when there are at most 19 of them) and the power of ten they are scaled
// by.
struct Lexed {
  const char* begin = nullptr;
  const char* end = nullptr;
  bool negative = false;
  bool integer = true;  // no fraction and no exponent
  bool exact = true;    // at most 19 digits, all in `digits`
  std::uint64_t digits = 0;
  std::int64_t power = 0;  // the value is digits * 10^power when exact
};

// The run of digits at `p`, added to `value` (which wraps beyond 19 digits:
// the caller counts them); where the run ends.
const char* digitsRun(const char* p, std::uint64_t& value) {
  for (; isDigit(*p); ++p) value = value * 10 + static_cast<std::uint64_t>(*p - '0');
  return p;
}

constexpr std::size_t kExactDigits = 19;  // always fit 64 bits
// Beyond any power of ten a double can reach, whatever the digits before it.
constexpr std::int64_t kHugeExponent = 1'000'000'000'000'000'000;

// An exponent with one digit more, held at kHugeExponent.
std::int64_t moreDigits(std::int64_t exponent, char digit) {
  return exponent < kHugeExponent / 10 ? exponent * 10 + (digit - '0') : kHugeExponent;
}

// Reads the number at `p`; false when the bytes there are not one, or one
// runs on into something other than white space, a structural character
// or the end.  An exponent is written in at most 19 digits, leading zeros
// included, as the reader this one replaced took them; beyond 18 digits
// its value only tells a huge number from a tiny one.
bool lex(const char* p, Lexed& n) {
  n.begin = p;
  n.negative = *p == '-';
  if (n.negative) ++p;
  const char* const first = p;
  if (*p == '0') {
    ++p;
  } else if (isDigit(*p)) {
    p = digitsRun(p, n.digits);
  } else {
    return false;
  }
  std::size_t count = static_cast<std::size_t>(p - first);
  if (*p == '.') {
    n.integer = false;
    const char* const fraction = ++p;
    if (!isDigit(*p)) return false;
    p = digitsRun(p, n.digits);
    count += static_cast<std::size_t>(p - fraction);
    n.power = -(p - fraction);
  }
  if (*p == 'e' || *p == 'E') {
    n.integer = false;
    ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const char* const digits = p;
    std::int64_t exponent = 0;
    for (; isDigit(*p); ++p) exponent = moreDigits(exponent, *p);
    if (p == digits || p - digits > 19) return false;
    n.power += negative ? -exponent : exponent;
  }
  n.end = p;
  n.exact = count <= kExactDigits;
  return detail::kEndsNumber[static_cast<unsigned char>(*p)];
}

// The end of the number at `p` as the JSON grammar writes it, of any size;
// nothing when the bytes there are not one.
const char* grammarNumber(const char* p) {
  if (*p == '-') ++p;
  if (*p == '0') {
    ++p;
  } else if (isDigit(*p)) {
    while (isDigit(*p)) ++p;
  } else {
    return nullptr;
  }
  if (*p == '.') {
    if (!isDigit(*++p)) return nullptr;
    while (isDigit(*p)) ++p;
  }
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '-' || *p == '+') ++p;
    if (!isDigit(*p)) return nullptr;
    while (isDigit(*p)) ++p;
  }
  return detail::kEndsNumber[static_cast<unsigned char>(*p)] ? p : nullptr;
}

// Whether a number the conversion found out of range lies above the
// doubles (rather than below them): where its first significant digit
// stands, as a power of ten.
bool tooLarge(const Lexed& n) {
  const char* p = n.begin + (n.negative ? 1 : 0);
  std::int64_t place = 0;
  if (*p == '0') {
    ++p;
    if (*p == '.') {
      for (++p; *p == '0'; ++p) --place;
    }
  } else {
    for (; isDigit(*p); ++p) ++place;
  }
  while (*p != 'e' && *p != 'E' && p < n.end) ++p;
  if (p < n.end) {
    ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    std::int64_t exponent = 0;
    for (; p < n.end; ++p) exponent = moreDigits(exponent, *p);
    place += negative ? -exponent : exponent;
  }
  return place > 0;
}

constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The nearest double, or false when the number lies beyond the doubles.
bool toDouble(const Lexed& n, double& out) {
  // Exact when the digits and the power of ten are both exact doubles:
  // one correctly rounded operation (Clinger).
  if (n.exact && n.digits <= (std::uint64_t{1} << 53) && n.power >= -22 && n.power <= 22) {
    double d = static_cast<double>(n.digits);
    d = n.power < 0 ? d / kPowers[-n.power] : d * kPowers[n.power];
    out = n.negative ? -d : d;
    return true;
  }
  if (n.exact && n.digits == 0) {
    out = n.negative ? -0.0 : 0.0;
    return true;
  }
  // Otherwise the standard library's conversion, correctly rounded too.
  double d = 0;
  const auto [end, error] = std::from_chars(n.begin, n.end, d);
  if (error == std::errc::result_out_of_range) {
    // Beyond the largest double the number is refused; below the smallest
    // it is zero.
    if (tooLarge(n)) return false;
    d = n.negative ? -0.0 : 0.0;
  } else if (error != std::errc() || end != n.end || !std::isfinite(d)) {
    return false;
  }
  out = d;
  return true;
}

constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo32 = 4294967296.0;

bool isWhole(double d) { return std::isfinite(d) && std::trunc(d) == d; }

// An integer literal that fits 64 bits as written.
bool literalInt64(const Lexed& n, std::int64_t& out) {
  if (!n.exact) return false;
  const std::uint64_t limit = n.negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  if (n.digits > limit) return false;
  out = n.negative ? static_cast<std::int64_t>(0 - n.digits) : static_cast<std::int64_t>(n.digits);
  return true;
}

}  // namespace

bool Scanner::validUtf8(const char* begin, const char* end) {
  return text::isUtf8(std::string_view(begin, static_cast<std::size_t>(end - begin)));
}

bool Scanner::special(const char* start, const char* stop, const char* nonAscii,
                      std::string_view& out, StringInfo& info, Decoded decoded) {
  // A control character, or the end of the document, before the closing
  // quote.
  if (*stop != '\\') return false;
  scratch_.clear();
  const char* run = start;
  for (;;) {
    // The plain run before `stop`, then what stops it.
    if (nonAscii) {
      info.nonAscii = true;
      if (!validUtf8(nonAscii, stop)) return false;
    }
    scratch_.append(run, stop);
    if (*stop == '"') break;
    if (*stop != '\\') return false;
    const char* p = stop + 1;
    switch (*p) {
      case '"':
        scratch_ += '"';
        break;
      case '\\':
        scratch_ += '\\';
        break;
      case '/':
        scratch_ += '/';
        break;
      case 'b':
        scratch_ += '\b';
        break;
      case 'f':
        scratch_ += '\f';
        break;
      case 'n':
        scratch_ += '\n';
        break;
      case 'r':
        scratch_ += '\r';
        break;
      case 't':
        scratch_ += '\t';
        break;
      case 'u': {
        int c = hex4(p + 1);
        if (c < 0) return false;
        std::uint32_t code = static_cast<std::uint32_t>(c);
        if (code >= 0xDC00 && code <= 0xDFFF) return false;  // a low surrogate alone
        if (code >= 0xD800 && code <= 0xDBFF) {
          // A high surrogate stands only before a low one.
          if (p[5] != '\\' || p[6] != 'u') return false;
          const int low = hex4(p + 7);
          if (low < 0xDC00 || low > 0xDFFF) return false;
          code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
          p += 6;
        }
        if (code >= 0x80) info.nonAscii = true;
        appendUtf8(scratch_, code);
        p += 4;
        break;
      }
      default:
        return false;
    }
    run = p + 1;
    nonAscii = nullptr;
    stop = scanString(run, nonAscii);
  }
  p_ = stop + 1;
  if (decoded == Decoded::scratch) {
    out = scratch_;
    return true;
  }
  char* copy = static_cast<char*>(arena_->allocate(scratch_.size() ? scratch_.size() : 1, 1));
  std::memcpy(copy, scratch_.data(), scratch_.size());
  out = std::string_view(copy, scratch_.size());
  return true;
}

bool Scanner::numberInFull(double& out) {
  Lexed n;
  if (!lex(p_, n) || !toDouble(n, out)) return false;
  p_ = n.end;
  return true;
}

bool Scanner::int64InFull(std::int64_t& out) {
  Lexed n;
  if (!lex(p_, n)) return false;
  if (n.integer) {
    if (!literalInt64(n, out)) return false;
  } else {
    // Through the double only with a fraction or an exponent, whose
    // rounding could not let a literal just out of range pass.
    double d;
    if (!toDouble(n, d) || !isWhole(d) || d < -kTwo63 || d >= kTwo63) return false;
    out = static_cast<std::int64_t>(d);
  }
  p_ = n.end;
  return true;
}

bool Scanner::uint32(std::uint32_t& out) {
  Lexed n;
  if (!lex(p_, n)) return false;
  if (n.integer) {
    std::int64_t value;
    if (!literalInt64(n, value) || value < 0 || value > 0xFFFFFFFFLL) return false;
    out = static_cast<std::uint32_t>(value);
  } else {
    double d;
    if (!toDouble(n, d) || !isWhole(d) || d < 0 || d >= kTwo32) return false;
    out = static_cast<std::uint32_t>(d);
  }
  p_ = n.end;
  return true;
}

bool Scanner::skip(Numbers numbers) {
  // Which levels are objects: a bit per level, the first 64 in `levels`.
  std::size_t depth = 0;
  std::uint64_t levels = 0;
  deeper_.clear();
  const auto isObject = [&](std::size_t level) {
    return level < 64 ? (levels >> level) & 1 : (deeper_[(level - 64) / 64] >> (level % 64)) & 1;
  };
  const auto open = [&](bool object) {
    if (depth < 64) {
      levels = (levels & ~(std::uint64_t{1} << depth)) | (std::uint64_t{object} << depth);
    } else {
      const std::size_t word = (depth - 64) / 64;
      if (word == deeper_.size()) deeper_.push_back(0);
      const std::uint64_t bit = std::uint64_t{1} << (depth % 64);
      deeper_[word] = object ? deeper_[word] | bit : deeper_[word] & ~bit;
    }
    ++depth;
  };
  std::string_view text;
  StringInfo info;
  for (;;) {
    // One value; a container that is not empty opens a level, and its
    // first member follows.
    switch (peek()) {
      case '{':
        ++p_;
        if (consume('}')) break;
        open(true);
        if (!key(text)) return false;
        continue;
      case '[':
        ++p_;
        if (consume(']')) break;
        open(false);
        continue;
      case '"':
        if (!string(text, info, Decoded::scratch)) return false;
        break;
      case 't':
      case 'f': {
        bool ignored;
        if (!boolean(ignored)) return false;
        break;
      }
      case 'n':
        if (!null()) return false;
        break;
      default: {
        if (numbers == Numbers::grammar) {
          const char* end = grammarNumber(p_);
          if (!end) return false;
          p_ = end;
          break;
        }
        double ignored;
        if (!number(ignored)) return false;
        break;
      }
    }
    // After a value: the next member of its level, or the level's end.
    for (;;) {
      if (depth == 0) return true;
      const bool object = isObject(depth - 1);
      if (consume(',')) {
        if (object && !key(text)) return false;
        break;
      }
      if (!consume(object ? '}' : ']')) return false;
      --depth;
    }
  }
}

}  // namespace ov::platform::json
