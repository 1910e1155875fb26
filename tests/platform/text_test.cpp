// Unicode text operations.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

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
