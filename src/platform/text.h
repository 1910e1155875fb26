// Unicode text operations on UTF-8 strings.
#pragma once

#include <string>
#include <string_view>

namespace ov::platform::text {

/// Whether the text is well-formed UTF-8: no stray or missing continuation
/// byte, no overlong form, no surrogate, nothing above U+10FFFF.
bool isUtf8(std::string_view text);

/// The canonical composition (NFC) of the text.  Text that is not valid
/// UTF-8 is returned as it is, so it only ever equals itself.
std::string nfc(std::string_view text);

/// The canonical composition of the text without copying it where it is
/// composed already: a view of `text` itself, or of `scratch`, which then
/// holds the composed form.
std::string_view nfc(std::string_view text, std::string& scratch);

/// Whether the texts are canonically equivalent: a precomposed and a
/// decomposed accented letter are the same; letter case matters.
bool equivalent(std::string_view a, std::string_view b);

/// Whether `text` begins with `prefix` under canonical equivalence, taking
/// whole characters only: a prefix followed in `text` by a combining mark
/// that attaches to its last character does not count.
bool hasPrefix(std::string_view text, std::string_view prefix);

/// The full Unicode lower-case mapping, independent of the user's locale.
std::string lower(std::string_view text);

}  // namespace ov::platform::text

// --- Regular expressions and the file manager's order of names ----------

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace ov::platform::text {

/// A byte range [begin, end) of a UTF-8 text.
struct Range {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

/// A compiled regular expression with ICU's syntax and meaning, with no
/// flags: case-sensitive, no locale.  Compile once and search many times;
/// searching is safe from any thread.
class Regex {
 public:
  /// The compiled pattern; nothing when the pattern is not valid.
  static std::optional<Regex> compile(std::string_view pattern);

  /// The leftmost match in `text`, as byte offsets of `text`; nothing when
  /// there is none or the engine gives up (it bounds its backtracking).
  /// A text that is not valid UTF-8 is searched with each ill-formed
  /// sequence read as one U+FFFD, and the range still falls on the
  /// original bytes.
  std::optional<Range> find(std::string_view text) const;

  struct Compiled;

 private:
  explicit Regex(std::shared_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<Compiled> compiled_;
};

/// The order in which the file manager lists names, for one locale: letters
/// without regard to case, runs of digits by their value.  Texts that tie
/// there are ordered by case and the finer differences, then digit runs of
/// equal value by length ("7" before "007"), then by code points, so only
/// identical texts compare the same.  Safe to use from any thread.
class Collator {
 public:
  /// The order for the user's locale, from LC_ALL, LC_COLLATE or LANG
  /// (the first that is set); the root locale when none is, or for "C" and
  /// "POSIX".
  static Collator user();

  /// The order for a locale named as in the environment ("de_DE.UTF-8",
  /// "sv_SE") or by a language tag ("sv-SE"); the root order for "", "C",
  /// "POSIX" and names nobody knows.
  static Collator forLocale(std::string_view name);

  /// Negative when `a` goes before `b`, zero only for identical texts,
  /// positive when `a` goes after `b`.
  int compare(std::string_view a, std::string_view b) const;

  /// The order of `texts` as indexes into it, first to last; texts that
  /// compare the same keep their order.
  std::vector<std::size_t> sorted(const std::vector<std::string_view>& texts) const;

  struct Impl;

 private:
  explicit Collator(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
};

}  // namespace ov::platform::text
