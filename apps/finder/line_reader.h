// The host's standard input cut into lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ov::apps {

/// One line of input: its text without the "\n", or, for a line longer
/// than the limit, only the fact (its text was never kept).
struct InputLine {
  std::string_view text;
  bool tooLong = false;
};

/// Cuts bytes, as they are read, into lines.  Only "\n" ends a line: a CR,
/// a NUL or a Unicode line separator is part of it, as JSON text may hold
/// them.  A line longer than the limit is handed out once, as too long,
/// and the rest of it is skipped as it arrives, so the reader never holds
/// more than the limit and one piece of input.
class LineReader {
 public:
  explicit LineReader(std::size_t limit) : limit_(limit) {}

  /// Takes the next bytes of the input.
  void feed(std::string_view bytes);

  /// The next line that the input so far completes; nothing when it holds
  /// no more.  The text stays valid until the next call of `feed`.
  std::optional<InputLine> next();

  /// At the end of the input: the last line when it had no "\n".
  std::optional<InputLine> finish();

 private:
  std::size_t limit_;
  std::string buffer_;
  std::size_t start_ = 0;    // where the next line begins in buffer_
  std::size_t scanned_ = 0;  // buffer_ holds no "\n" between start_ and this
  bool skipping_ = false;    // inside a line already handed out as too long
};

}  // namespace ov::apps
