// The host's input cut into lines: only "\n" ends one, and a line past the
// limit is reported once and skipped to its end.
#include <gtest/gtest.h>

#include "finder/line_reader.h"

namespace ov::apps {
namespace {

using namespace std::string_literals;

// The lines that the chunks give, in order; a line too long shows as "!".
std::vector<std::string> cut(const std::vector<std::string>& chunks, std::size_t limit) {
  LineReader reader(limit);
  std::vector<std::string> out;
  const auto keep = [&](const InputLine& line) {
    out.push_back(line.tooLong ? "!" : std::string(line.text));
  };
  for (const auto& chunk : chunks) {
    reader.feed(chunk);
    while (auto line = reader.next()) keep(*line);
  }
  if (auto line = reader.finish()) keep(*line);
  return out;
}

TEST(LineReader, CutsAtLineFeedsOnlyAndSkipsOverLongLines) {
  const struct {
    std::vector<std::string> chunks;
    std::size_t limit;
    std::vector<std::string> lines;
  } cases[] = {
      {{"a\nb\n"}, 10, {"a", "b"}},
      {{"a\r\nb"}, 10, {"a\r", "b"}},  // the last line needs no line feed
      {{"x\u2029y\u2028z\u0085\n"}, 20, {"x\u2029y\u2028z\u0085"}},
      {{"a\0b\rc\n"s}, 10, {"a\0b\rc"s}},
      {{"ab", "c\nd", "e\n"}, 10, {"abc", "de"}},
      {{"\n\n"}, 10, {"", ""}},
      {{"abc\n"}, 3, {"abc"}},  // exactly the limit
      {{"abcd\n", "ok\n"}, 3, {"!", "ok"}},
      {{"abcdef\nok\n"}, 3, {"!", "ok"}},
      // Reported as soon as it is too long, once, then skipped to its end.
      {{"ab", "cd", "ef", "g\nok\n"}, 3, {"!", "ok"}},
      {{"abcd", "\n", "x\n"}, 3, {"!", "x"}},
      {{"abcdef"}, 3, {"!"}},
      {{"ok\nabcd", "ef", "gh\nyes"}, 3, {"ok", "!", "yes"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cut(cases[i].chunks, cases[i].limit), cases[i].lines) << "case " << i;
  }
}

}  // namespace
}  // namespace ov::apps
