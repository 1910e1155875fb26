// Strict URL reading and query items, the platform pieces of the ask form.
#include <gtest/gtest.h>

#include <random>

#include "platform/url.h"

namespace ov::platform::url {
namespace {

using Items = std::vector<QueryItem>;

// Only the name's own "=" and the joining "&" stay bare; the same bytes inside a name or value
// become escapes, so a=b&c with value d is written a%3Db%26c=d. An item with no value is written
// without "=", and one with an empty value keeps it.
TEST(UrlQuery, EncodingKeepsTheSeparatorsEscaped) {
  const struct {
    Items items;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{{"to", "/Demos"}}, "to=/Demos"},
      {{{"f", "/x/Rain 2.wav"}}, "f=/x/Rain%202.wav"},
      {{{"f", "&=+#%"}}, "f=%26%3D%2B%23%25"},
      {{{"a=b&c", "d"}}, "a%3Db%26c=d"},
      {{{"f", ""}}, "f="},
      {{{"f", std::nullopt}}, "f"},
      {{{"", std::nullopt}, {"", ""}}, "&="},
      {{{"a", "1"}, {"b", std::nullopt}, {"a", "2"}}, "a=1&b&a=2"},
      {{{"f", "M\u00fcsik\n\t\"<>[]\\^`{|}"}},
       "f=M%C3%BCsik%0A%09%22%3C%3E%5B%5D%5C%5E%60%7B%7C%7D"},
      {{{"q", "?/:@!$'()*,;-._~"}}, "q=?/:@!$'()*,;-._~"},
      {{{"n", std::string("\0\x7f\xff", 3)}}, "n=%00%7F%FF"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(query(cases[i].items), cases[i].text) << "case " << i;
  }
}

// Pieces are split first and decoded afterwards, so %26 and %3d in a value never act as
// separators. A bare plus stays a plus. One malformed escape refuses the whole query: a=1&b=%zz
// gives no items, not just the first.
TEST(UrlQuery, DecodingSplitsAtAmpersandsAndTheFirstEqualsSign) {
  const struct {
    const char* text;
    // Empty items mean an empty query; nullopt means the text was refused.
    std::optional<Items> items;
  } cases[] = {
      {"", Items{}},
      {"f", Items{{"f", std::nullopt}}},
      {"f=", Items{{"f", ""}}},
      {"a=1&b&c=", Items{{"a", "1"}, {"b", std::nullopt}, {"c", ""}}},
      {"a=b=c", Items{{"a", "b=c"}}},
      {"=x", Items{{"", "x"}}},
      {"&", Items{{"", std::nullopt}, {"", std::nullopt}}},
      {"a+b=c+d", Items{{"a+b", "c+d"}}},
      {"%61=%2B%20%2b%3d%26", Items{{"a", "+ +=&"}}},
      {"f=%C3%BC%00", Items{{"f", std::string("\xc3\xbc\0", 3)}}},
      {"a=1&b=%zz", std::nullopt},
      {"a%=1", std::nullopt},
      {"a=%4", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(queryItems(c.text), c.items) << c.text;
}

// Any bytes at all, as names and values, come back unchanged.
TEST(UrlQuery, EveryTextSurvivesEncodingAndDecoding) {
  // The fixed seed and plain remainders, with no library distribution, repeat the same cases on
  // every run.
  std::mt19937 random(7);
  static constexpr char kAwkward[] = "&=+#%? /\n\r\t\0abc\x7f\xc3\xa9\xff[]";
  // The length is passed because the array holds a zero byte in its middle; built from the pointer
  // alone, the string would end there. The subtraction drops the terminator.
  const std::string awkward(kAwkward, sizeof kAwkward - 1);
  auto text = [&] {
    std::string out;
    // Sizes run from 0 to 7, so empty names and values come up too.
    const int size = static_cast<int>(random() % 8);
    for (int i = 0; i < size; ++i) {
      // Half the bytes come from the awkward set, the rest are the low eight bits of a random
      // number.
      out += random() % 2 ? awkward[random() % awkward.size()] : static_cast<char>(random());
    }
    return out;
  };
  for (int round = 0; round < 2000; ++round) {
    Items items;
    const int count = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < count; ++i) {
      std::string name = text();
      std::optional<std::string> value;
      // About one item in four keeps no value, which must come back distinct from an empty one.
      if (random() % 4) value = text();
      items.push_back({std::move(name), std::move(value)});
    }
    // A lone nameless item without "=" writes the empty query, which holds
    // no items at all.
    if (items.size() == 1 && items[0].name.empty() && !items[0].value) continue;
    const std::string encoded = query(items);
    ASSERT_EQ(queryItems(encoded), items) << encoded;
    // The encoder may not emit a byte that the strict parser refuses.
    ASSERT_TRUE(parse("x://h?" + encoded)) << encoded;
  }
}

TEST(UrlParse, TakesOnlyWellFormedUrls) {
  const struct {
    // A std::string, since the row with a trailing zero byte needs its length of 18; as a C string
    // it would read as the valid signin URL.
    std::string text;
    bool url;
  } cases[] = {
      {"orvalune://upload?to=&f=/x/a.wav", true},
      {"orvalune://signin", true},
      {"ORVALUNE://signin", true},
      {"orvalune:upload", true},
      {"orvalune://u@upload:80/p?q#frag", true},
      {"orvalune://[::1]:80?f=%5Ba%5D", true},
      {"orvalune://copy?f=a%20b#x?/", true},
      {"orvalune://copy?f=a b", false},
      {"orvalune://copy?f=a\nb", false},
      {"orvalune://signin\n", false},
      {" orvalune://signin", false},
      {"orvalune://copy?f=\xc3\xa4", false},
      {"orvalune://copy?f=\xff", false},
      {std::string("orvalune://signin\0", 18), false},
      {"orvalune://copy?f=%zz", false},
      {"orvalune://copy?f=%4", false},
      {"orvalune://copy?f=a<b>", false},
      {"orvalune://copy?f=\"a\"", false},
      {"orvalune://copy?f={a|b}\\^`", false},
      {"orvalune://copy?f=[a]", false},
      {"orvalune://copy/[a]", false},
      {"orvalune://up[load", false},
      {"orvalune://[x]@upload", false},
      {"orvalune://[zz]", false},
      {"orvalune://copy#a#b", false},
      {"orvalune://upload:x", false},
      {"//upload?f=a", false},
      {"upload", false},
      {"1x://upload", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text).has_value(), c.url) << c.text;
}

TEST(UrlParse, KeepsTheSchemeAsWrittenAndThePartsEncoded) {
  // The host and query come back still escaped, so the caller decodes them: %75pload becomes
  // upload, and %2B and the bare plus both end as a plus.
  const auto parts = parse("OrVaLuNe://%75pload?f=a%2Bb+c%2f#x");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->scheme, "OrVaLuNe");
  ASSERT_TRUE(parts->host && parts->query && parts->fragment);
  EXPECT_EQ(unescape(*parts->host), "upload");
  EXPECT_EQ(queryItems(*parts->query), (Items{{"f", "a+b+c/"}}));
  EXPECT_EQ(*parts->fragment, "x");
  // Without "//" the text still parses, but there is no host to dereference.
  const auto hostless = parse("orvalune:upload");
  ASSERT_TRUE(hostless);
  EXPECT_FALSE(hostless->host);
  EXPECT_FALSE(hostless->query);
  // A question mark with nothing after it gives a present but empty query, unlike the absent one
  // above.
  EXPECT_EQ(parse("orvalune://signin?")->query, "");
}

}  // namespace
}  // namespace ov::platform::url
