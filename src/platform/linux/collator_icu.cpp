// The file manager's order of names with an ICU collator.
#include <stdlib.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <numeric>

#include "platform/text.h"

namespace ov::platform::text {

struct Collator::Impl {
  // Numeric, tertiary strength with a case level: one comparison gives the
  // case-blind order and, among its ties, the case and finer differences.
  // Absent only when ICU has no collation data at all.
  std::unique_ptr<icu::Collator> collator;
};

namespace {

std::string_view variable(const char* name) {
  const char* value = ::getenv(name);
  return value ? value : "";
}

icu::Locale localeNamed(std::string_view name) {
  const std::string_view language = name.substr(0, name.find_first_of(".@"));
  if (language.empty() || language == "C" || language == "POSIX") return icu::Locale::getRoot();
  const std::string text(name);
  icu::Locale locale = icu::Locale::createCanonical(text.c_str());
  if (locale.isBogus()) return icu::Locale::getRoot();
  return locale;
}

std::shared_ptr<const Collator::Impl> open(const icu::Locale& locale) {
  auto impl = std::make_shared<Collator::Impl>();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
  if (U_FAILURE(status) || !collator) {
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  if (U_SUCCESS(status) && collator) {
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    collator->setAttribute(UCOL_STRENGTH, UCOL_TERTIARY, status);
    collator->setAttribute(UCOL_CASE_LEVEL, UCOL_ON, status);
    if (U_SUCCESS(status)) impl->collator = std::move(collator);
  }
  return impl;
}

int sign(std::int64_t value) { return (value > 0) - (value < 0); }

// One step of the last tie-break: a run of decimal digits, or any other
// code point (an ill-formed byte counts as one, below every code point).
struct Token {
  bool digits = false;
  std::int32_t begin = 0, end = 0;  // bytes
  std::int32_t count = 0;           // code points
  UChar32 first = 0;
};

Token next(std::string_view text, std::int32_t i) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  Token token;
  token.begin = i;
  U8_NEXT(s, i, length, token.first);
  token.end = i;
  token.count = 1;
  if (token.first < 0 || !u_isdigit(token.first)) return token;
  token.digits = true;
  while (i < length) {
    UChar32 c;
    const std::int32_t at = i;
    U8_NEXT(s, i, length, c);
    if (c < 0 || !u_isdigit(c)) {
      i = at;
      break;
    }
    token.end = i;
    ++token.count;
  }
  return token;
}

// Where a token stands among code points: a digit run takes the place of
// the ASCII digits, which no other token can hold, so the order of tokens
// stays a total one.
UChar32 place(const Token& token) { return token.digits ? U'0' : token.first; }

// Among texts the collator finds equal: digit runs of the same value with
// fewer digits first, otherwise code points, then bytes.
int tieBreak(std::string_view a, std::string_view b) {
  std::int32_t i = 0, j = 0;
  const auto la = static_cast<std::int32_t>(a.size());
  const auto lb = static_cast<std::int32_t>(b.size());
  while (i < la && j < lb) {
    const Token x = next(a, i);
    const Token y = next(b, j);
    if (place(x) != place(y)) return place(x) < place(y) ? -1 : 1;
    if (x.digits) {
      if (x.count != y.count) return x.count < y.count ? -1 : 1;
      const int c =
          a.substr(static_cast<std::size_t>(x.begin), static_cast<std::size_t>(x.end - x.begin))
              .compare(b.substr(static_cast<std::size_t>(y.begin),
                                static_cast<std::size_t>(y.end - y.begin)));
      if (c != 0) return c < 0 ? -1 : 1;
    } else if (x.first < 0 && x.end - x.begin != y.end - y.begin) {
      return x.end - x.begin < y.end - y.begin ? -1 : 1;
    }
    i = x.end;
    j = y.end;
  }
  if (i < la || j < lb) return i < la ? 1 : -1;
  return sign(a.compare(b));
}

}  // namespace

Collator Collator::user() {
  std::string_view name = variable("LC_ALL");
  if (name.empty()) name = variable("LC_COLLATE");
  if (name.empty()) name = variable("LANG");
  return forLocale(name);
}

Collator Collator::forLocale(std::string_view name) { return Collator(open(localeNamed(name))); }

int Collator::compare(std::string_view a, std::string_view b) const {
  if (a == b) return 0;
  if (impl_->collator && a.size() <= INT32_MAX && b.size() <= INT32_MAX) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = impl_->collator->compareUTF8(
        icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
    if (U_SUCCESS(status) && result != UCOL_EQUAL) return result == UCOL_LESS ? -1 : 1;
    return tieBreak(a, b);
  }
  return sign(a.compare(b));
}

std::vector<std::size_t> Collator::sorted(const std::vector<std::string_view>& texts) const {
  std::vector<std::size_t> order(texts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return compare(texts[x], texts[y]) < 0; });
  return order;
}

}  // namespace ov::platform::text
