// Unicode text operations with ICU.
#include <unicode/brkiter.h>
#include <unicode/casemap.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/text.h"

namespace ov::platform::text {
namespace {

bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// No character below U+0300 combines with another or decomposes, and every
// one from U+0300 up is written with a lead byte from 0xCC up: a text
// without such bytes is composed as it stands.  Most paths are.  Eight
// bytes at a time: a byte is 0xCC or more when its high bit is set and its
// low seven bits reach 0x4C, which adding 0x34 carries into the high bit.
bool surelyComposed(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (((word & 0x7F7F7F7F7F7F7F7Fu) + 0x3434343434343434u) & word & 0x8080808080808080u) {
      return false;
    }
  }
  for (; n > 0; ++p, --n) {
    if (static_cast<unsigned char>(*p) >= 0xCC) return false;
  }
  return true;
}

const icu::Normalizer2& composer() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || !nfc) std::abort();  // ICU's data is missing: nothing can work
  return *nfc;
}

// Whether a grapheme cluster ends at byte `offset` of the composed text.
bool isCharacterBoundary(std::string_view composed, std::size_t offset) {
  if (offset == 0 || offset >= composed.size()) return true;
  const unsigned char next = static_cast<unsigned char>(composed[offset]);
  // An ASCII character other than a line feed after a carriage return always
  // starts a new cluster; only the rest needs the break rules.
  if (next < 0x80 && !(next == '\n' && composed[offset - 1] == '\r')) return true;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return true;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(composed);
  const icu::UnicodeString head = icu::UnicodeString::fromUTF8(composed.substr(0, offset));
  breaks->setText(text);
  return breaks->isBoundary(head.length());
}

// Whether a character has no canonical decomposition: it stays itself in
// the decomposed form.
bool undecomposable(UChar32 c) {
  return c < 0xC0 || u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE) != U_DT_CANONICAL;
}

void appendUtf8(std::string& out, UChar32 c) {
  char bytes[U8_MAX_LENGTH];
  std::int32_t length = 0;
  U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(bytes), length, c);
  out.append(bytes, static_cast<std::size_t>(length));
}

// The composition of the text in the one case that file names bring in
// numbers: starters that stay as they are, each followed by at most one
// combining mark, as a file system that stores names decomposed writes
// "Cafe" and U+0301.  A starter and its mark then compose exactly when
// they form a primary composite.  Nothing when the text is anything else
// (two marks in a row, a character that decomposes or combines backwards
// in other ways, bytes that are not UTF-8): the full normalisation decides
// those.  The text itself when nothing composes, else `scratch`.  Runs of
// ASCII, most of a path, are passed over eight bytes at a time.
// What composition may make of a character from U+0300 up, looked up in
// ICU once and then kept: file names repeat the few characters of their
// languages, and ICU's lookups are most of the cost of a name.
enum class Role : std::uint8_t {
  starter,  // stays as it is and never combines with what stands before it
  mark,     // a combining mark without a decomposition of its own
  other,    // anything else: the full normalisation decides
};

Role roleOf(const icu::Normalizer2& n, UChar32 c) {
  struct Known {
    UChar32 c = -1;
    Role role = Role::other;
  };
  thread_local std::array<Known, 256> known;
  Known& slot = known[static_cast<std::uint32_t>(c) & 255];
  if (slot.c != c) {
    slot.c = c;
    if (n.hasBoundaryBefore(c) && undecomposable(c)) {
      slot.role = Role::starter;
    } else if (n.getCombiningClass(c) != 0 && undecomposable(c)) {
      slot.role = Role::mark;
    } else {
      slot.role = Role::other;
    }
  }
  return slot.role;
}

// The composite of a starter and a mark, or a negative number; pairs are
// kept as characters are.
UChar32 composite(const icu::Normalizer2& n, UChar32 base, UChar32 mark) {
  struct Known {
    UChar32 base = -1, mark = -1, composite = -1;
  };
  thread_local std::array<Known, 64> known;
  Known& slot =
      known[(static_cast<std::uint32_t>(base) * 31 + static_cast<std::uint32_t>(mark)) & 63];
  if (slot.base != base || slot.mark != mark) slot = {base, mark, n.composePair(base, mark)};
  return slot.composite;
}

std::optional<std::string_view> composeSimple(std::string_view text, std::string& scratch) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  const icu::Normalizer2& n = composer();
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  bool composed = false;
  std::int32_t copied = 0;   // bytes of `text` accounted for in `scratch`
  std::int32_t baseAt = -1;  // where the starter before the next character began
  UChar32 base = 0;
  for (std::int32_t i = 0; i < length;) {
    if (length - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      if ((word & 0x8080808080808080u) == 0) {
        i += 8;
        baseAt = i - 1;
        base = s[i - 1];
        continue;
      }
    }
    const std::int32_t at = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return std::nullopt;
    const Role role = c < 0x300 ? Role::starter : roleOf(n, c);
    if (role == Role::starter) {
      baseAt = at;
      base = c;
      continue;
    }
    // A mark right after a starter that stays as it is; a mark after it
    // would find no starter before it, and end this.
    if (role != Role::mark || baseAt < 0 || !undecomposable(base)) return std::nullopt;
    const UChar32 made = composite(n, base, c);
    if (made >= 0) {
      if (!composed) scratch.clear();
      composed = true;
      scratch.append(text.data() + copied, static_cast<std::size_t>(baseAt - copied));
      appendUtf8(scratch, made);
      copied = i;
    }
    baseAt = -1;
  }
  if (!composed) return text;
  scratch.append(text.data() + copied, text.size() - static_cast<std::size_t>(copied));
  return scratch;
}

}  // namespace

std::string_view nfc(std::string_view text, std::string& scratch) {
  if (surelyComposed(text)) return text;
  if (auto simple = composeSimple(text, scratch)) return *simple;
  scratch = nfc(text);
  if (scratch == text) return text;
  return scratch;
}

std::string nfc(std::string_view text) {
  if (surelyComposed(text) || !isUtf8(text)) return std::string(text);
  const icu::Normalizer2& n = composer();
  UErrorCode status = U_ZERO_ERROR;
  if (n.isNormalizedUTF8(text, status) && U_SUCCESS(status)) return std::string(text);
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<std::int32_t>(text.size()));
  status = U_ZERO_ERROR;
  n.normalizeUTF8(0, text, sink, nullptr, status);
  if (U_FAILURE(status)) return std::string(text);
  return out;
}

bool equivalent(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (isAscii(a) && isAscii(b)) return false;
  return nfc(a) == nfc(b);
}

bool hasPrefix(std::string_view text, std::string_view prefix) {
  if (isAscii(text) && isAscii(prefix)) {
    // Among ASCII characters only a CR LF pair forms one character.
    return text.starts_with(prefix) &&
           !(prefix.ends_with('\r') && text.size() > prefix.size() && text[prefix.size()] == '\n');
  }
  const std::string t = nfc(text);
  const std::string p = nfc(prefix);
  return std::string_view(t).starts_with(p) && isCharacterBoundary(t, p.size());
}

std::string lower(std::string_view text) {
  if (isAscii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
  }
  // The root locale: no Turkish or Lithuanian special cases.  The static
  // form opens nothing per call.
  std::string out;
  out.reserve(text.size() + 16);
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())),
                            sink, nullptr, status);
  if (U_FAILURE(status)) return std::string(text);
  return out;
}

}  // namespace ov::platform::text
