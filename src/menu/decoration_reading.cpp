// Each decoration ends at the end of the text, and its shape there fixes
// where its core begins; the leftmost match then only reaches back over the
// white space (and hyphens) before that core.  So each is found by reading
// back from the end: a few bytes, where the engine tries every start.  Every
// byte read goes through one place, which notes a byte beyond ASCII: the
// classes of such a character are the engine's to tell.
#include "menu/decoration_reading.h"

namespace ov::OV {
namespace {

using platform::text::Range;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::size_t size() const { return text_.size(); }
  // The byte at `i`; one beyond ASCII reads as a character of no class here.
  char operator[](std::size_t i) {
    const char c = text_[i];
    if (static_cast<unsigned char>(c) >= 0x80) unsure_ = true;
    return c;
  }
  bool unsure() const { return unsure_; }

 private:
  std::string_view text_;
  bool unsure_ = false;
};

bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool word(char c) {
  return digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool spaceOrHyphen(char c) { return space(c) || c == '-'; }
bool dateSeparator(char c) { return c == '.' || c == '-' || c == '/'; }

// "\b" before a word character at `at`.
bool boundaryBefore(Reader& text, std::size_t at) { return at == 0 || !word(text[at - 1]); }

// Where a run of characters that `in` takes, ending at `end`, begins.
template <class In>
std::size_t runStart(Reader& text, std::size_t end, In in) {
  while (end > 0 && in(text[end - 1])) --end;
  return end;
}

// \s*\(\d+\)$
std::optional<Range> number(Reader& text) {
  const std::size_t n = text.size();
  if (n < 3 || text[n - 1] != ')') return std::nullopt;
  const std::size_t digits = runStart(text, n - 1, digit);
  if (digits == n - 1 || digits == 0 || text[digits - 1] != '(') return std::nullopt;
  return Range{runStart(text, digits - 1, space), n};
}

// [\s\-]*\bv\s?\d+([.,]\d+)*$
std::optional<Range> version(Reader& text) {
  const std::size_t n = text.size();
  if (n < 2 || !digit(text[n - 1])) return std::nullopt;
  // The digits and their separators: runs of digits joined by single "."
  // or ",".  Only the first run can follow the "v" (or its one space).
  std::size_t first = runStart(text, n, digit);
  while (first >= 2 && (text[first - 1] == '.' || text[first - 1] == ',') &&
         digit(text[first - 2])) {
    first = runStart(text, first - 1, digit);
  }
  if (first == 0) return std::nullopt;
  std::size_t v = first - 1;
  if (text[v] != 'v') {
    if (!space(text[v]) || v == 0 || text[v - 1] != 'v') return std::nullopt;
    --v;
  }
  if (!boundaryBefore(text, v)) return std::nullopt;
  return Range{runStart(text, v, spaceOrHyphen), n};
}

// Whether all of the text from `at` is \d{1,2}[.\-/]\d{1,2}([.\-/]\d{2,4})?
bool dateCore(Reader& text, std::size_t at) {
  const std::size_t n = text.size();
  std::size_t i = at;
  const auto digits = [&](std::size_t least, std::size_t most) {
    std::size_t count = 0;
    while (i < n && count < most && digit(text[i])) ++i, ++count;
    return count >= least;
  };
  // A run of digits longer than its field cannot be split otherwise: the
  // next character must be a separator.
  if (!digits(1, 2) || i == n || !dateSeparator(text[i++])) return false;
  if (!digits(1, 2)) return false;
  if (i == n) return true;
  if (!dateSeparator(text[i++]) || !digits(2, 4)) return false;
  return i == n;
}

// [\s\-]*\b\d{1,2}[.\-/]\d{1,2}([.\-/]\d{2,4})?$
std::optional<Range> date(Reader& text) {
  const std::size_t n = text.size();
  if (n < 3 || !digit(text[n - 1])) return std::nullopt;
  // The core is 3 to 10 characters; every place it may begin is tried, and
  // the leftmost start of any of them wins ("-" both separates and may lead).
  std::optional<std::size_t> leftmost;
  for (std::size_t length = 3; length <= 10 && length <= n; ++length) {
    const std::size_t at = n - length;
    if (!digit(text[at]) || !boundaryBefore(text, at) || !dateCore(text, at)) continue;
    const std::size_t start = runStart(text, at, spaceOrHyphen);
    if (!leftmost || start < *leftmost) leftmost = start;
  }
  if (!leftmost) return std::nullopt;
  return Range{*leftmost, n};
}

}  // namespace

std::optional<std::optional<Range>> readDecoration(Decoration which, std::string_view text) {
  Reader reader(text);
  std::optional<Range> match;
  switch (which) {
    case Decoration::number: match = number(reader); break;
    case Decoration::version: match = version(reader); break;
    case Decoration::date: match = date(reader); break;
  }
  if (reader.unsure()) return std::nullopt;
  return match;
}

}  // namespace ov::OV
