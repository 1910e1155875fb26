// Regular-expression search with ICU's meaning, in byte offsets of UTF-8.
#include <gtest/gtest.h>

#include <thread>

#include "platform/text.h"

namespace ov::platform::text {
namespace {

TEST(RegexCompile, RejectsInvalidPatterns) {
  for (const char* pattern : {"(", "[a", "a{2,1}", "\\"}) {
    EXPECT_FALSE(Regex::compile(pattern)) << pattern;
  }
  EXPECT_TRUE(Regex::compile(R"([\s\-]*\bv\s?\d+([.,]\d+)*\z)"));
}

TEST(RegexFind, LeftmostMatchInBytes) {
  const struct {
    const char* pattern;
    const char* text;
    std::optional<Range> match;
  } cases[] = {
      {"b+", "abbbc", Range{1, 4}},
      {"b", "", std::nullopt},
      {"", "abc", Range{0, 0}},
      {R"(\s*x)", "a  x  x", Range{1, 4}},       // leftmost, then longest from there
      {R"(\d+)", "a\U0001F3B512", Range{5, 7}},  // after a character outside the BMP
      {"\U0001F3B5", "x\U0001F3B5", Range{1, 5}},
      {R"(\d)", "\u0663", Range{0, 2}},           // any decimal digit
      {"V", "v", std::nullopt},                   // case-sensitive
      {R"(\(\d\)$)", "take (2)\n", Range{5, 8}},  // "$" also before a final line break
      {R"(\(\d\)$)", "take (2)\u2028", Range{5, 8}},
      {R"(\(\d\)\z)", "take (2)\n", std::nullopt},  // "\z" only at the very end
      {R"(\(\d\)\z)", "take (2)", Range{5, 8}},
      {"b",
       "\xff"
       "b",
       Range{1, 2}},  // an ill-formed byte is one character
      {".", "\xff", Range{0, 1}},
      {".x", "\xe2\x82x", Range{0, 3}},  // so is a cut-off sequence
      {"x", "\xe2\x82x\xc3", Range{2, 3}},
  };
  for (const auto& c : cases) {
    const auto regex = Regex::compile(c.pattern);
    ASSERT_TRUE(regex) << c.pattern;
    const auto match = regex->find(c.text);
    EXPECT_EQ(match.has_value(), c.match.has_value()) << c.pattern << " in " << c.text;
    if (match && c.match) {
      EXPECT_EQ(match->begin, c.match->begin) << c.pattern << " in " << c.text;
      EXPECT_EQ(match->end, c.match->end) << c.pattern << " in " << c.text;
    }
  }
}

TEST(RegexFind, OnePatternFromSeveralThreads) {
  const auto regex = Regex::compile(R"(\d+\z)");
  ASSERT_TRUE(regex);
  auto search = [&](int seed, int* wrong) {
    for (int i = 0; i < 2000; ++i) {
      const std::string digits = std::to_string(seed * 10000 + i);
      const std::string text = "take " + digits;
      const auto match = regex->find(text);
      if (!match || match->begin != 5 || match->end != text.size()) ++*wrong;
    }
  };
  int wrong[2] = {0, 0};
  std::thread other(search, 1, &wrong[1]);
  search(2, &wrong[0]);
  other.join();
  EXPECT_EQ(wrong[0] + wrong[1], 0);
}

}  // namespace
}  // namespace ov::platform::text
