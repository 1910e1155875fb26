// Unicode text operations with ICU.
#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/ucasemap.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <climits>
#include <memory>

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
// without such bytes is composed as it stands.  Most paths are.
bool surelyComposed(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0xCC) return false;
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

}  // namespace

std::string_view nfc(std::string_view text, std::string& scratch) {
  if (surelyComposed(text)) return text;
  scratch = nfc(text);
  return scratch;
}

bool isUtf8(std::string_view text) {
  // ICU counts in 32 bits; no text of this program comes near 2 GiB.
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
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
  UErrorCode status = U_ZERO_ERROR;
  // The root locale: no Turkish or Lithuanian special cases.
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status),
                                                           &ucasemap_close);
  if (U_FAILURE(status)) return std::string(text);
  std::string out(text.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = U_ZERO_ERROR;
    const std::int32_t length =
        ucasemap_utf8ToLower(map.get(), out.data(), static_cast<std::int32_t>(out.size()),
                             text.data(), static_cast<std::int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::string(text);
}

}  // namespace ov::platform::text
