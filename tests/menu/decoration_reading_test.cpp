// The decorations read back from the end of a text give exactly what the
// regular expression engine gives for the same patterns, wherever they
// give an answer at all; they give none only where a character beyond
// ASCII is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "menu/decoration_reading.h"
#include "platform/text.h"

namespace ov::OV {
namespace {

using platform::text::Range;
using platform::text::Regex;

struct Engine {
  Decoration which;
  Regex regex;
};

const std::vector<Engine>& engines() {
  static const std::vector<Engine> all{
      {Decoration::number, *Regex::compile(R"(\s*\(\d+\)\z)")},
      {Decoration::version, *Regex::compile(R"([\s\-]*\bv\s?\d+([.,]\d+)*\z)")},
      {Decoration::date, *Regex::compile(R"([\s\-]*\b\d{1,2}[.\-/]\d{1,2}([.\-/]\d{2,4})?\z)")},
  };
  return all;
}

void expectSame(const std::string& text) {
  for (const Engine& engine : engines()) {
    const auto read = readDecoration(engine.which, text);
    if (!read) {
      ASSERT_FALSE(std::all_of(text.begin(), text.end(),
                               [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
          << "no answer for the ASCII text '" << text << "'";
      continue;
    }
    const auto ours = *read;
    const auto theirs = engine.regex.find(text);
    ASSERT_EQ(ours, theirs) << "decoration " << static_cast<int>(engine.which) << " of '"
                            << text << "' ours " << (ours ? std::to_string(ours->begin) : "-")
                            << " engine's " << (theirs ? std::to_string(theirs->begin) : "-");
  }
}

TEST(ReadDecoration, WorkedCases) {
  const struct {
    Decoration which;
    const char* text;
    std::optional<Range> match;
  } cases[] = {
      {Decoration::number, "take (2)", Range{4, 8}},
      {Decoration::number, "take\t \t(12)", Range{4, 11}},
      {Decoration::number, "take ()", std::nullopt},
      {Decoration::number, "(2)", Range{0, 3}},  // at the start: the caller keeps it
      {Decoration::version, "song - v1.2.3", Range{4, 13}},
      {Decoration::version, "song v 3", Range{4, 8}},
      {Decoration::version, "song v  2", std::nullopt},  // one space at most
      {Decoration::version, "dev2", std::nullopt},       // no boundary before the "v"
      {Decoration::version, "song-v1..2", std::nullopt},
      {Decoration::version, "x.v2", Range{2, 4}},
      {Decoration::date, "mix-3/4/2024", Range{3, 12}},
      {Decoration::date, "mix 12.05", Range{3, 9}},
      {Decoration::date, "1-2-34", Range{0, 6}},  // "-" both separates and leads
      {Decoration::date, "mix 123.05", std::nullopt},
      {Decoration::date, "a 1.2.34567", std::nullopt},
      {Decoration::date, "a 11.22.3", Range{5, 9}},  // "22.3", after a "." that is no word
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readDecoration(c.which, c.text), std::optional<std::optional<Range>>(c.match))
        << "'" << c.text << "'";
    expectSame(c.text);
  }
}

// Every ASCII character, and characters beyond it that are white space, a
// digit, a letter or a mark there, in each place that one of the patterns
// reads: what counts as white space, a digit, a word character.
TEST(ReadDecoration, EveryCharacterInEveryPlace) {
  std::vector<std::string> characters;
  for (int c = 0; c < 128; ++c) characters.emplace_back(1, static_cast<char>(c));
  for (const char* beyond : {"\u00a0", "\u0085", "\u2028", "\u3000", "\u0663", "\u00e9",
                             "\u0301", "\u212a", "\U0001F3B5", "\xff"}) {
    characters.emplace_back(beyond);
  }
  const char* templates[] = {"a#(1)",   "a(#)",    "a #v1",   "a v#1",   "a v1#2", "a#1.2",
                             "a 1#2",   "a 1.2#34", "#v2",     "#1.2",    "a#-v1",  "a-#1/2",
                             "ab#(12)", "a v1.2#",  "a 12.3#", "a#b v1", "#"};
  for (const std::string pattern : templates) {
    for (const std::string& c : characters) {
      std::string text = pattern;
      text.replace(text.find('#'), 1, c);
      expectSame(text);
    }
  }
}

// Every text of up to six characters over the characters the patterns care
// about, and random longer ones.
TEST(ReadDecoration, AllShortTextsAndRandomLongOnes) {
  const std::string alphabet = " -v(1).,/a\t";
  std::string text;
  const auto all = [&](auto& self, std::size_t length) -> void {
    expectSame(text);
    if (::testing::Test::HasFatalFailure() || length == 0) return;
    for (char c : alphabet) {
      text.push_back(c);
      self(self, length - 1);
      text.pop_back();
      if (::testing::Test::HasFatalFailure()) return;
    }
  };
  all(all, 6);
  std::mt19937 random(25);
  const std::vector<std::string> wide{" ", "-", "v", "(", ")", "1", "2", ".", ",", "/", "a",
                                      "\t", "_", "V", "x", "\x0b", "\x1c", "\u00a0", "\u0663",
                                      "\u00e9", "\u0301"};
  for (int i = 0; i < 20000 && !::testing::Test::HasFatalFailure(); ++i) {
    text.clear();
    const std::size_t length = std::uniform_int_distribution<std::size_t>(7, 24)(random);
    while (text.size() < length) {
      text += wide[std::uniform_int_distribution<std::size_t>(0, wide.size() - 1)(random)];
    }
    expectSame(text);
  }
}

}  // namespace
}  // namespace ov::OV
