// Reading and writing JSON.
#include <gtest/gtest.h>

#include "platform/json.h"
#include "platform/json_writer.h"

namespace ov::platform::json {
namespace {

// Document turns text into Values, and Writer produces text that Document must accept again. The
// reading tests cover number conversion, refusal of malformed text and walking through containers.
// The writing tests compare the exact output and use ok() to learn whether something could not be
// written as JSON.
TEST(Json, WholeNumbersAndTheirRanges) {
  const struct {
    const char* text;
    std::optional<std::int64_t> int64;
    std::optional<std::uint32_t> uint32;
  } cases[] = {
      {"1", 1, 1u},
      {"1.0", 1, 1u},
      {"1e2", 100, 100u},
      {"1.5", std::nullopt, std::nullopt},
      {"-1", -1, std::nullopt},
      {"4294967295", 4294967295LL, 4294967295u},
      {"4294967296", 4294967296LL, std::nullopt},
      {"9223372036854775807", INT64_MAX, std::nullopt},
      {"9223372036854775808", std::nullopt, std::nullopt},
      {"18446744073709551615", std::nullopt, std::nullopt},
      {"9.223372036854775807e18", std::nullopt, std::nullopt},  // rounds to 2^63
      {"-9.223372036854775808e18", INT64_MIN, std::nullopt},
      {"\"1\"", std::nullopt, std::nullopt},
      {"true", std::nullopt, std::nullopt},
  };
  Document document;
  for (const auto& c : cases) {
    auto value = document.parse(c.text);
    ASSERT_TRUE(value) << c.text;
    // The value counts, not the spelling: "1e2" is 100, while "1.5" gives nothing. 4294967296 is
    // 2^32, one too many for uint32 but fine for int64. Strings and booleans are not converted,
    // even "1".
    EXPECT_EQ(value->int64(), c.int64) << c.text;
    EXPECT_EQ(value->uint32(), c.uint32) << c.text;
  }
}

TEST(Json, InvalidTextAnywhereRejectsTheDocument) {
  Document document;
  for (const char* text : {"", "{", "{\"a\":1,}", "[1 2]", "{\"a\":\"\xC3\"}", "nul", "1 2",
                           "{\"a\":[1,{\"b\":tru}]}", "\"\\x\"", "01"}) {
    // The error may sit deep inside, as "tru" does in the nested object, or after a complete
    // value, as in "1 2"; no partial result comes back.
    EXPECT_FALSE(document.parse(text)) << text;
  }
}

TEST(Json, WalksObjectsAndArrays) {
  Document document;
  auto root = document.parse(R"({"a":[1,"two",null,{"b":false}],"a":"again"})");
  ASSERT_TRUE(root);
  auto a = root->field("a");
  ASSERT_TRUE(a);
  // The key "a" occurs twice and the first one wins: four elements, not the string "again".
  EXPECT_EQ(a->size(), 4u);
  std::vector<Value::Kind> kinds;
  // The callback returns true for each element, and forEach then reports true after visiting all
  // four in order.
  EXPECT_TRUE(a->forEach([&](const Value& v) {
    kinds.push_back(v.kind());
    return true;
  }));
  EXPECT_EQ(kinds, (std::vector<Value::Kind>{Value::Kind::number, Value::Kind::string,
                                             Value::Kind::null, Value::Kind::object}));
  EXPECT_FALSE(root->field("missing"));
  // Asking an array for a field gives nothing, just as a missing key does.
  EXPECT_FALSE(a->field("a"));
}

TEST(JsonWriter, EscapesAndSeparates) {
  Writer w(/*escapeSlash=*/true);
  w.beginArray();
  w.string("/a\"b\\c\n\x01\u00e9");
  w.beginObject();
  w.key("k");
  // number writes a double, so 3 comes out as "3.0"; integer below writes -7 without a fraction.
  w.number(3);
  w.key("l");
  w.beginArray();
  w.endArray();
  w.endObject();
  w.integer(-7);
  w.endArray();
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(w.text(), "[\"\\/a\\\"b\\\\c\\n\\u0001\u00e9\",{\"k\":3.0,\"l\":[]},-7]");

  Document document;
  auto back = document.parse(w.text());
  ASSERT_TRUE(back);
}

TEST(JsonWriter, RefusesNumbersThatAreNotFiniteAndTextsThatAreNotUtf8) {
  Writer w;
  w.number(std::numeric_limits<double>::infinity());
  // JSON has no form for infinity, so the writer reports failure through ok().
  EXPECT_FALSE(w.ok());
  const struct {
    std::string_view text;
    bool ok;
  } cases[] = {
      {"caf\xC3\xA9 \xF0\x9F\x8E\xB5", true},
      {"caf\xE9", false},           // Latin-1
      {"x\xC3", false},             // cut short
      {"\xC0\xAF", false},          // overlong "/"
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    // A new writer for each row keeps one refused text from affecting the result of the next.
    Writer text;
    text.string(c.text);
    EXPECT_EQ(text.ok(), c.ok) << c.text;
  }
}

}  // namespace
}  // namespace ov::platform::json
