// Regular expressions with ICU's engine, searched on UTF-8 texts.
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <climits>
#include <mutex>

#include "platform/no_destructor.h"
#include "platform/text.h"

namespace ov::platform::text {

// ICU matchers are not thread-safe and cost an allocation to make, so each
// pattern keeps the ones that are not in use and lends them out.
struct Regex::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
  std::mutex mutex;
  std::vector<std::unique_ptr<icu::RegexMatcher>> idle;
};

namespace {

// The text in UTF-16 for ICU, and where each UTF-16 unit began in the
// UTF-8 text, so that ICU's offsets can be taken back to bytes.  An empty
// map means the offsets are the same (an ASCII text).
struct Utf16 {
  icu::UnicodeString text;
  std::vector<std::size_t> byteAt;  // one entry per unit, then the length

  explicit Utf16(std::string_view utf8) {
    bool ascii = true;
    for (unsigned char c : utf8) {
      if (c >= 0x80) {
        ascii = false;
        break;
      }
    }
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    if (ascii) {
      text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), length));
      return;
    }
    byteAt.reserve(utf8.size() + 1);
    for (std::int32_t i = 0; i < length;) {
      const std::int32_t start = i;
      UChar32 c;
      U8_NEXT(s, i, length, c);
      if (c < 0) c = 0xFFFD;  // one ill-formed sequence, one replacement
      text.append(c);
      byteAt.push_back(static_cast<std::size_t>(start));
      if (U_IS_SUPPLEMENTARY(c)) byteAt.push_back(static_cast<std::size_t>(start));
    }
    byteAt.push_back(utf8.size());
  }

  std::size_t bytes(std::int32_t unit) const {
    return byteAt.empty() ? static_cast<std::size_t>(unit) : byteAt[static_cast<std::size_t>(unit)];
  }
};

}  // namespace

std::optional<Regex> Regex::compile(std::string_view pattern) {
  if (pattern.size() > INT32_MAX) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  UParseError where;
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(pattern.data(), static_cast<std::int32_t>(pattern.size())));
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, 0, where, status));
  if (U_FAILURE(status) || !compiled) return std::nullopt;
  auto out = std::make_shared<Compiled>();
  out->pattern = std::move(compiled);
  return Regex(std::move(out));
}

std::optional<Range> Regex::find(std::string_view text) const {
  // UTF-16 offsets are 32-bit in ICU; such a text is far beyond any name.
  if (text.size() > INT32_MAX / 2) return std::nullopt;
  const Utf16 input(text);

  std::unique_ptr<icu::RegexMatcher> matcher;
  {
    std::lock_guard lock(compiled_->mutex);
    if (!compiled_->idle.empty()) {
      matcher = std::move(compiled_->idle.back());
      compiled_->idle.pop_back();
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  if (!matcher) {
    matcher.reset(compiled_->pattern->matcher(status));
    if (U_FAILURE(status) || !matcher) return std::nullopt;
  }

  std::optional<Range> out;
  matcher->reset(input.text);
  if (matcher->find(status) && U_SUCCESS(status)) {
    const std::int32_t begin = matcher->start(status);
    const std::int32_t end = matcher->end(status);
    if (U_SUCCESS(status)) out = Range{input.bytes(begin), input.bytes(end)};
  }

  // The matcher refers to the input, which goes now; leave it on nothing.
  static const NoDestructor<icu::UnicodeString> nothing;
  matcher->reset(*nothing);
  std::lock_guard lock(compiled_->mutex);
  compiled_->idle.push_back(std::move(matcher));
  return out;
}

}  // namespace ov::platform::text
