// Reading a document token by token, out of bytes kept in an arena.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/arena.h"
#include "platform/json_scanner.h"

namespace ov::platform::json {
namespace {

bool readThrough(Bytes& bytes) {
  Scanner scanner(bytes);
  return scanner.skip() && scanner.atEnd();
}

bool readThrough(std::string_view text) {
  Bytes bytes(std::make_shared<Arena>());
  bytes.assign(text);
  return readThrough(bytes);
}

// A file may come out shorter than the room made for it, and the room may be
// memory an earlier document used: whatever lies after the document must
// read as nothing, or a truncated document would go on into old bytes (and
// a string opened there would run on past the end of the memory).
TEST(JsonScanner, WhatLiesAfterTheDocumentIsNeverRead) {
  struct Case {
    std::string_view document;
    bool whole;
  };
  const Case cases[] = {
      {R"([1)", false},
      {R"([[[[)", false},
      {R"({"a":)", false},
      {R"({"k":[{"x":[)", false},
      {R"({"k":["a")", false},
      {R"(["a)", false},
      {R"(["\u00)", false},
      {R"(tru)", false},
      {R"(-)", false},
      {R"([1])", true},
      {R"({"k":[{"x":[]}]})", true},
  };
  // What an earlier text left: its first bytes right after the document,
  // then more of the same to the end of the room.
  struct Leftover {
    std::string_view first;
    char rest;
  };
  const Leftover leftovers[] = {{"]}]}]}", ']'}, {"]", '}'}, {",1]", ' '}, {"\"", 'x'}, {"e", '1'}};
  for (const Case& c : cases) {
    for (const Leftover& old : leftovers) {
      SCOPED_TRACE(std::string(c.document) + " followed by " + std::string(old.first) + old.rest);
      Bytes bytes(std::make_shared<Arena>());
      const std::size_t room = c.document.size() + 256;
      char* data = bytes.reserve(room);
      std::memset(data, old.rest, room + Bytes::kPadding);
      std::memcpy(data, c.document.data(), c.document.size());
      std::memcpy(data + c.document.size(), old.first.data(), old.first.size());
      bytes.resize(c.document.size());
      EXPECT_EQ(readThrough(bytes), c.whole);
    }
  }
}

// JSON as RFC 8259 writes it, and not a byte more: each row is a whole
// document, read through.
TEST(JsonScanner, TakesExactlyJson) {
  const struct {
    std::string_view text;
    bool json;
  } cases[] = {
      {R"({"a":[1,-0,0.5,1e5,1E+5,1e-5,-1.25e-300,true,false,null,"",{}]})", true},
      {" \t\r\n[ 1 , \"x\" ] \n", true},
      {R"("\"\\\/\b\f\n\r\t\u0041\u00e9\ud83c\udfb5")", true},
      {"\"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8e\xb5\"", true},
      {"\"\x7f\"", true},
      {"", false},
      {"  ", false},
      {"[1,]", false},
      {"[,1]", false},
      {"{\"a\" 1}", false},
      {"{\"a\":1,}", false},
      {"{1:1}", false},
      {"[01]", false},
      {"[1.]", false},
      {"[.5]", false},
      {"[+1]", false},
      {"[1e]", false},
      {"[1x]", false},
      {"[-]", false},
      {"[1e400]", false},
      {"[tru]", false},
      {"[truex]", false},
      {"[nul]", false},
      {"[1] [2]", false},
      {"[\"a\tb\"]", false},  // a raw control character
      {"[\"a\x01\"]", false},
      {R"(["\q"])", false},  // no such escape
      {R"(["\u12"])", false},
      {R"(["\ud800"])", false},  // a high surrogate alone
      {R"(["\udc00"])", false},  // a low surrogate alone
      {R"(["\ud800\u0041"])", false},
      {"[\"\xc3\"]", false},              // a sequence cut short
      {"[\"\xc0\x80\"]", false},          // overlong
      {"[\"\xed\xa0\x80\"]", false},      // a surrogate written out
      {"[\"\xf4\x90\x80\x80\"]", false},  // beyond U+10FFFF
      {"[\"\xff\"]", false},
      {std::string_view("[\"a\0b\"]", 7), false},
      {std::string_view("[1]\0", 4), false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(readThrough(cases[i].text), cases[i].json) << "case " << i << ": " << cases[i].text;
  }
}

// Values nested deeper than any call stack would hold are read with a bit
// per level, and a document cut short at that depth is still refused.
TEST(JsonScanner, NestingIsLimitedOnlyByTheDocument) {
  constexpr std::size_t kDepth = 1'000'000;
  std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
  EXPECT_TRUE(readThrough(deep));
  deep.pop_back();
  EXPECT_FALSE(readThrough(deep));
  std::string objects;
  for (int i = 0; i < 100'000; ++i) objects += i % 2 ? "[" : "{\"k\":";
  objects += "0";
  for (int i = 100'000; i-- > 0;) objects += i % 2 ? "]" : "}";
  EXPECT_TRUE(readThrough(objects));
}

}  // namespace
}  // namespace ov::platform::json
