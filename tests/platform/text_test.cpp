// Unicode text operations.
#include <gtest/gtest.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <random>
#include <string>
#include <vector>

#include "platform/text.h"

namespace ov::platform::text {
namespace {

TEST(Text, CanonicalEquivalence) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Caf\u00e9", "Cafe\u0301", true},
      {"\u212B", "\u00C5", true},  // the angstrom sign is a singleton for A with ring
      {"caf\u00e9", "Caf\u00e9", false},
      {"e\u0301\u0323", "e\u0323\u0301", true},  // marks of different classes reorder
      {"\xff", "\xff", true},
      {"\xff", "\xfe", false},
      {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(equivalent(c.a, c.b), c.equal) << c.a << " " << c.b;
  EXPECT_EQ(nfc("Cafe\u0301"), "Caf\u00e9");
}

// Composition skips ICU for texts without a byte from 0xCC up, which hold
// only characters below U+0300: ICU itself must find every such character,
// and any sequence of them, composed already.
TEST(Text, TextsBelowTheCombiningMarksAreComposedAsTheyStand) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* composer = icu::Normalizer2::getNFCInstance(status);
  ASSERT_TRUE(U_SUCCESS(status));
  for (UChar32 c = 1; c < 0x300; ++c) {
    EXPECT_EQ(u_getCombiningClass(c), 0) << c;
    EXPECT_EQ(composer->quickCheck(icu::UnicodeString(c), status), UNORM_YES) << c;
    for (UChar32 d = 1; d < 0x300; ++d) {
      if (composer->composePair(c, d) >= 0) ADD_FAILURE() << c << " " << d;
    }
  }
  std::string scratch;
  const std::string cafe = "Caf\u00e9 \u00c5";
  EXPECT_EQ(nfc(cafe, scratch).data(), cafe.data());  // a view of the text itself
  EXPECT_EQ(nfc("Cafe\u0301", scratch), "Caf\u00e9");
}

// Texts with characters from U+0300 up take a short way for the common case
// (a starter and one mark) and ICU's own for the rest: over texts made of
// the characters that make either way hard, both must give ICU's answer.
TEST(Text, CompositionAgreesWithIcuOverAwkwardCharacters) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* composer = icu::Normalizer2::getNFCInstance(status);
  ASSERT_TRUE(U_SUCCESS(status));
  const std::vector<std::string> pieces = {
      "a",          "e",          "o",        "A",      "/",
      " ",          "\u00e9",     "\u00c5",   "\u00e0",  // precomposed, decomposing in NFD
      "\u0300",     "\u0301",     "\u0308",   "\u0302", "\u030a",
      "\u0303",     "\u0327",     "\u0323",   "\u0345", "\u031b",  // marks of other classes
      "\u0305",                                          // a mark that composes with nothing
      "\u0340",     "\u0344",                            // marks that decompose
      "\u1ea1",     "\u1e0d",     "\u01b0",              // bases that decompose into a mark
      "\u03b9",     "\u03a9",     "\u0399",              // Greek bases
      "\u2126",     "\u212b",     "\u037e",              // singletons
      "\u1100",     "\u1161",     "\u11a8",   "\uac00",  // Hangul
      "\u0b47",     "\u0b3e",     "\u093c",   "\u0928",  // starters that compose, a nukta
      "\u4e00",     "\u3099",     "\u304b",              // CJK, a kana voicing mark
      "\U0001d15e", "\U0001d165",                        // an excluded composite and its mark
      "\xff",       "\xcc",       "\xe2\x82",            // not UTF-8
  };
  std::mt19937 random(11);
  std::string scratch;
  for (int i = 0; i < 50000; ++i) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 6);
    for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
    std::string expected = text;
    if (isUtf8(text)) {
      status = U_ZERO_ERROR;
      expected.clear();
      icu::StringByteSink<std::string> sink(&expected);
      composer->normalizeUTF8(0, text, sink, nullptr, status);
      ASSERT_TRUE(U_SUCCESS(status));
    }
    ASSERT_EQ(std::string(nfc(text, scratch)), expected) << testing::PrintToString(text);
  }
}

TEST(Text, PrefixTakesWholeCharacters) {
  const struct {
    const char* text;
    const char* prefix;
    bool result;
  } cases[] = {
      {"/incoming/x", "/incoming/", true},
      {"/Cafe\u0301/x", "/Caf\u00e9/", true},
      {"/Caf\u00e9/x", "/Cafe", false},  // the e is part of a longer character
      {"/Cafe\u0301/x", "/Cafe", false},
      {"/a/\u0301", "/a/", false},  // a mark attaches to the slash
      {"ab", "", true},
      {"\r\n", "\r", false},  // a CR LF pair is one character
  };
  for (const auto& c : cases) EXPECT_EQ(hasPrefix(c.text, c.prefix), c.result) << c.text;
}

TEST(Text, LowerCasingIsFullAndLocaleIndependent) {
  EXPECT_EQ(lower("ABC xyz"), "abc xyz");
  EXPECT_EQ(lower("\u0152UVRES"), "\u0153uvres");
  EXPECT_EQ(lower("\u0130"), "i\u0307");                         // not the Turkish dotless rule
  EXPECT_EQ(lower("\u03A3\u0391\u03A3"), "\u03C3\u03B1\u03C2");  // final sigma
  EXPECT_EQ(lower("STRASSE"), "strasse");
}

}  // namespace
}  // namespace ov::platform::text
