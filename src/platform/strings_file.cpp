/*
 * Turns the bytes of a strings file into a table of keys and values. parseStringsFile picks the
 * encoding by the byte-order mark and brings the text to UTF-8, so the parser works on one
 * encoding. Parser then walks that text once with a single index that its methods share and move
 * forward: run() reads entry after entry, calling skip() before each token or punctuation mark. A
 * failure at any depth is an empty optional that ends the whole parse, so no partial table is
 * returned.
 */
#include "platform/strings_file.h"

#include <cstdint>

#include "platform/text.h"
#include "platform/utf8.h"

namespace ov::platform {
namespace {

// UTF-16 text (after its byte-order mark) as UTF-8; nothing when a
// surrogate is unpaired or a byte is left over.
std::optional<std::string> fromUtf16(std::string_view bytes, bool bigEndian) {
  if (bytes.size() % 2) return std::nullopt;
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    std::uint32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00) {
      // A high surrogate needs the two bytes after its own as well, so i + 3 must still be inside
      // the text before the low half is read.
      if (i + 3 >= bytes.size()) return std::nullopt;
      const std::uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
      // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (c >= 0xDC00 && c < 0xE000) {
      return std::nullopt;
    }
    appendUtf8(out, c);
  }
  return out;
}

bool isBareChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '$' || c == ':' || c == '/' || c == '-';
}

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  // The end of the text is accepted here alone, between entries; after a key it is a failure, so
  // the last entry needs its ";" too.
  std::optional<StringTable> run() {
    StringTable table;
    for (;;) {
      if (!skip()) return std::nullopt;
      if (i_ == s_.size()) return table;
      auto key = token();
      if (!key || !skip() || i_ == s_.size()) return std::nullopt;
      if (s_[i_] == ';') {
        ++i_;
        table.insert_or_assign(*key, *key);
        continue;
      }
      if (s_[i_] != '=') return std::nullopt;
      ++i_;
      if (!skip()) return std::nullopt;
      auto value = token();
      if (!value || !skip() || i_ == s_.size() || s_[i_] != ';') return std::nullopt;
      ++i_;
      // Assigning rather than inserting is what lets a later duplicate key win.
      table.insert_or_assign(std::move(*key), std::move(*value));
    }
  }

 private:
  // Skips white space and comments; false on an unclosed comment.
  bool skip() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++i_;
      } else if (s_.substr(i_, 2) == "//") {
        const std::size_t end = s_.find('\n', i_);
        // A line comment may end with the text instead of a newline; the index then lands on the
        // end, which run() tests for.
        i_ = end == std::string_view::npos ? s_.size() : end + 1;
      } else if (s_.substr(i_, 2) == "/*") {
        const std::size_t end = s_.find("*/", i_ + 2);
        if (end == std::string_view::npos) return false;
        i_ = end + 2;
      } else {
        break;
      }
    }
    return true;
  }

  // An empty bare word is a failure, while an empty quoted text is a valid token.
  std::optional<std::string> token() {
    if (i_ < s_.size() && s_[i_] == '"') return quoted();
    const std::size_t start = i_;
    while (i_ < s_.size() && isBareChar(s_[i_])) ++i_;
    if (i_ == start) return std::nullopt;
    return std::string(s_.substr(start, i_ - start));
  }

  std::optional<std::uint32_t> hex(std::size_t digits) {
    // Checked once for all digits, so the loop can read without testing for the end.
    if (i_ + digits > s_.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < digits; ++k) {
      const char c = s_[i_++];
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= c - '0';
      else if (c >= 'a' && c <= 'f')
        value |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        value |= c - 'A' + 10;
      else
        return std::nullopt;
    }
    return value;
  }

  std::optional<std::string> quoted() {
    ++i_;  // the opening quote
    std::string out;
    std::uint32_t pendingHigh = 0;  // a high surrogate waiting for its low half
    // Going byte by byte is sound in UTF-8: the bytes of a multi-byte character are all above 0x7F
    // and can't be mistaken for a quote or a backslash.
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') {
        if (pendingHigh) return std::nullopt;
        return out;
      }
      if (c != '\\') {
        // The low half must follow its high half directly, so a plain character in between fails
        // the parse, as do the closing quote and other escapes.
        if (pendingHigh) return std::nullopt;
        out += c;
        continue;
      }
      if (i_ == s_.size()) return std::nullopt;
      const char e = s_[i_++];
      if (e == 'U' || e == 'u') {
        auto unit = hex(4);
        if (!unit) return std::nullopt;
        if (*unit >= 0xD800 && *unit < 0xDC00) {
          if (pendingHigh) return std::nullopt;
          pendingHigh = *unit;
          continue;
        }
        if (*unit >= 0xDC00 && *unit < 0xE000) {
          if (!pendingHigh) return std::nullopt;
          appendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (*unit - 0xDC00));
          pendingHigh = 0;
          continue;
        }
        if (pendingHigh) return std::nullopt;
        appendUtf8(out, *unit);
        continue;
      }
      if (pendingHigh) return std::nullopt;
      if (e >= '0' && e <= '7') {
        std::uint32_t value = static_cast<std::uint32_t>(e - '0');
        // Takes at most three octal digits in all: \1012 is "A" (octal 101 is 65) followed by a
        // plain "2". The value is a code point, not a raw byte, so \351 becomes the two bytes of
        // U+00E9.
        for (int k = 0; k < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; ++k) {
          value = value * 8 + static_cast<std::uint32_t>(s_[i_++] - '0');
        }
        appendUtf8(out, value);
        continue;
      }
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'a':
          out += '\a';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'v':
          out += '\v';
          break;
        default:
          out += e;
          break;  // \" \\ \' and any other character stand for themselves
      }
    }
    return std::nullopt;  // no closing quote
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::optional<StringTable> parseStringsFile(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    auto text = fromUtf16(bytes.substr(2), bytes[0] == '\xFE');
    if (!text) return std::nullopt;
    // The parser holds a view into the converted text, which must outlive run(); the table owns
    // its strings and can leave this block.
    return Parser(*text).run();
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // Its texts end up in menus and JSON lines, which must be Unicode.
  if (!text::isUtf8(bytes)) return std::nullopt;
  // The UTF-16 branch needs no such test, since its conversion writes nothing but scalar values.
  return Parser(bytes).run();
}

}  // namespace ov::platform
