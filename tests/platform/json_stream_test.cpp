// Reading a document in one pass, out of bytes kept in an arena.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/arena.h"
#include "platform/json_stream.h"

namespace ov::platform::json {
namespace {

bool readThrough(Bytes& bytes) {
  return read(bytes, [](Cursor& root) { return root.skip(); });
}

// A file may come out shorter than the room made for it, and the room may be
// memory an earlier document used: whatever lies after the document must
// read as nothing, or a truncated document would go on into old bytes (and
// a string opened there would run on past the end of the memory).
TEST(JsonStream, WhatLiesAfterTheDocumentIsNeverRead) {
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
      {R"([1])", true},
      {R"({"k":[{"x":[]}]})", true},
  };
  // What an earlier text left: its first bytes right after the document,
  // then more of the same to the end of the room.
  struct Leftover {
    std::string_view first;
    char rest;
  };
  const Leftover leftovers[] = {{"]}]}]}", ']'}, {"]", '}'}, {",1]", ' '}, {"\"", 'x'}};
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

}  // namespace
}  // namespace ov::platform::json
