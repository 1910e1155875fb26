// The strings-file reader.
#include <gtest/gtest.h>

#include "platform/strings_file.h"

namespace ov::platform {
namespace {

TEST(StringsFile, ReadsEntriesCommentsAndEscapes) {
  // The leading byte order mark must be skipped. \UD83C\UDFB5 is a surrogate pair that joins into
  // U+1F3B5, and \101 is octal for 65, the letter A.
  auto table = parseStringsFile(
      "\xEF\xBB\xBF/* block\n comment */\n"
      "// line comment\n"
      "\"plain\" = \"value\";\n"
      "\"esc\" = \"q\\\" b\\\\ n\\n t\\t \\U00e9 \\u2026 \\UD83C\\UDFB5 \\101\";\n"
      "bare.key = bare_value;\n"
      "\"self\";\n"
      "\"plain\" = \"later\"; /* the later entry wins */\n");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->at("plain"), "later");
  EXPECT_EQ(table->at("esc"), "q\" b\\ n\n t\t \u00e9 \u2026 \U0001F3B5 A");
  EXPECT_EQ(table->at("bare.key"), "bare_value");
  // An entry without a value stands for its own key.
  EXPECT_EQ(table->at("self"), "self");
}

TEST(StringsFile, ReadsUtf16WithAByteOrderMark) {
  const char16_t text[] = u"\"K\" = \"W\u00fcrde\";";
  std::string little = "\xFF\xFE", big = "\xFE\xFF";
  // The view ends at the terminating null, so no zero unit gets into the bytes. U+00FC becomes FC
  // 00 in little and 00 FC in big.
  for (char16_t unit : std::u16string_view(text)) {
    little += static_cast<char>(unit & 0xFF);
    little += static_cast<char>(unit >> 8);
    big += static_cast<char>(unit >> 8);
    big += static_cast<char>(unit & 0xFF);
  }
  for (const auto& bytes : {little, big}) {
    auto table = parseStringsFile(bytes);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->at("K"), "W\u00fcrde");
  }
}

TEST(StringsFile, RefusesBrokenText) {
  // The \UD83C row holds a high surrogate with no low one after it, which names no character.
  for (const char* text : {"\"a\" = \"b\"", "\"a\" = ;", "\"a\" \"b\";", "\"a\" = \"b;", "/* open",
                           "\"a\" = \"\\UD83C\";", "= \"b\";",
                           // Bytes that are not UTF-8, in a value and in a comment.
                           "\"a\" = \"caf\xE9\";", "/* \xFF */ \"a\" = \"b\";"}) {
    EXPECT_FALSE(parseStringsFile(text)) << text;
  }
  // Empty text is a table without entries, not a failure.
  EXPECT_TRUE(parseStringsFile(""));
}

}  // namespace
}  // namespace ov::platform
