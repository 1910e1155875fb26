// Plural tables: the stringsdict reader, the arguments of format texts and
// CLDR's plural categories.
#include <gtest/gtest.h>

#include "platform/format_arguments.h"
#include "platform/plural_rules.h"
#include "platform/strings_dict.h"

namespace ov::platform {
namespace {

// Wraps a body in the header and the one top dictionary of an XML property list, so a body is a
// run of keys, each with its value after it. A test that needs something outside the dictionary
// writes its own text or appends to the result.
std::string plist(std::string_view body) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
             "<plist version=\"1.0\"><dict>") +
         std::string(body) + "</dict></plist>";
}

// One full entry among things to pass over. "files" has a "zero" and a "few" form, while "more"
// has only "one" and "other" and no value type. "ignored" is of another spec type and "list" is an
// array, so neither counts as a variable. The escapes stand both in the key and in a form, so the
// reader has to decode both places.
constexpr std::string_view kFiles =
    "<!-- a comment --><key>Up %lld &amp; &lt;b&gt;</key><dict>"
    "<key>NSStringLocalizedFormatKey</key><string>Up %#@files@ (%1$#@more@)</string>"
    "<key>files</key><dict>"
    "<key>NSStringFormatSpecTypeKey</key><string>NSStringPluralRuleType</string>"
    "<key>NSStringFormatValueTypeKey</key><string>lld</string>"
    "<key>one</key><string>%lld file</string>"
    "<key>few</key><string>%lld filey</string>"
    "<key>zero</key><string>no file</string>"
    "<key>other</key><string>%lld files &amp; &#x2026;</string></dict>"
    "<key>more</key><dict>"
    "<key>NSStringFormatSpecTypeKey</key><string>NSStringPluralRuleType</string>"
    "<key>one</key><string>it</string><key>other</key><string>them</string></dict>"
    "<key>ignored</key><dict><key>NSStringFormatSpecTypeKey</key><string>Other</string>"
    "<key>one</key><string>x</string></dict>"
    "<key>list</key><array><string>a</string></array>"
    "</dict>"
    "<key>Not an entry</key><string>plain</string>"
    "<key>No format</key><dict><key>one</key><string>x</string></dict>";

TEST(StringsDict, ReadsEntriesWithTheirVariablesAndForms) {
  auto table = parseStringsDict(plist(kFiles));
  ASSERT_TRUE(table);
  ASSERT_EQ(table->size(), 1u);  // a plain string and a dictionary without a format are no entry
  // Looked up by the decoded key: "&amp;" and "&lt;b&gt;" in the file are "&" and "<b>" here.
  const PluralEntry& entry = table->at("Up %lld & <b>");
  EXPECT_EQ(entry.format, "Up %#@files@ (%1$#@more@)");
  EXPECT_EQ(entry.variables.size(), 2u);  // only plural variables
  // The category chooses a form for each variable on its own. For "few" and 3, "files" gives "%lld
  // filey", while "more" falls back to "them". The count itself is not written in: "%lld" stays in
  // the result for a later formatting step.
  const struct {
    const char* category;
    std::int64_t count;
    const char* format;
  } cases[] = {
      {"one", 1, "Up %lld file (it)"},
      {"few", 3, "Up %lld filey (them)"},  // "more" has no "few": its "other"
      {"many", 5, "Up %lld files & \u2026 (them)"},
      {"other", 0, "Up no file (them)"},  // "zero" for a count of 0, whatever the category
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entry.resolve(c.category, c.count), c.format) << c.category;
  }
}

TEST(StringsDict, AVariableWithoutAFormResolvesToNothing) {
  // For "one", a has just "other" and falls back to "x", b has its own "y", and the space between
  // them is kept: "x y".
  PluralEntry entry{"%#@a@ %#@b@", {{"a", {{"other", "x"}}}, {"b", {{"one", "y"}}}}};
  EXPECT_EQ(entry.resolve("one", 1), "x y");
  EXPECT_FALSE(entry.resolve("few", 2));  // b has neither "few" nor "other"
  // A format that names a variable the entry lacks gives no text at all, rather than one with the
  // placeholder left in.
  EXPECT_FALSE((PluralEntry{"%#@missing@", {}}.resolve("other", 2)));
}

// One fault anywhere refuses the whole table. The last row is a good list with a second dictionary
// after the closing tag, so the reader must also check what follows the end.
TEST(StringsDict, RefusesWhatIsNoWellFormedPropertyList) {
  for (const std::string& bytes : {
           std::string("not xml"),
           std::string(""),
           plist("<key>a</key>"),                           // a key without a value
           plist("<string>a</string>"),                     // a value without a key
           plist("<key>a</key><key>b</key><string/>"),      // two keys in a row
           plist("<key>a</key><dict><key>b</key></dict>"),  // inside, too
           plist("<key>a</key><string>x<b/></string>"),     // markup in a text
           plist("<key>a</key><string>\xFF</string>"),      // not UTF-8
           plist("<key>a</key><string>&bogus;</string>"),   // an unknown entity
           std::string("<plist><array></array></plist>"),   // no dictionary on top
           plist("<key>a</key><string>x</string>") + "<dict></dict>",
       }) {
    EXPECT_FALSE(parseStringsDict(bytes)) << bytes;
  }
  // An empty top dictionary is well formed: the result holds a table without entries, which
  // differs from the empty result of a refusal.
  EXPECT_TRUE(parseStringsDict(plist("")));
}

// An argument is its position, counted from 1, and its conversion as written, with flags, width
// and precision but without the "n$". The list is in order of position, not of appearance: "%2$@
// then %1$d" gives d first. A "%%" is a plain percent sign, so the "lld" after it is only text.
TEST(FormatArguments, ReadsConversionsAndTheirPositions) {
  const struct {
    const char* text;
    std::vector<FormatArgument> arguments;
  } cases[] = {
      {"Upload %lld Files", {{1, "lld"}}},
      {"%1$lld Dateien", {{1, "lld"}}},
      {"%2$@ then %1$d", {{1, "d"}, {2, "@"}}},
      {"%d and %5.2f%%", {{1, "d"}, {2, "5.2f"}}},
      {"100% sure, 50 %", {{1, " s"}}},  // "% s" is a conversion with the space flag
      {"100%) or %", {}},                // "%)" and a last "%" are none
      {"%#@files@", {{1, "#@"}}},
      {"%%lld", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatArguments(c.text), c.arguments) << c.text;
  }
}

// Both texts are compared by their argument lists, so "%lld" and "%1$lld" agree: each is "lld" at
// position 1. The conversions must match as text, which is why "%5lld" fails though it takes the
// same type. "100% Musik" passes because "% M" is no conversion, which leaves that list as empty
// as the key's.
TEST(FormatArguments, ATranslationMustTakeItsKeysArguments) {
  const struct {
    const char* key;
    const char* translation;
    bool same;
  } cases[] = {
      {"Upload %lld Files", "%lld Dateien hochladen", true},
      {"Upload %lld Files", "%1$lld Dateien", true},
      {"Upload %lld Files", "Dateien hochladen", false},      // the count lost
      {"Upload %lld Files", "%lld von %lld Dateien", false},  // doubled
      {"Upload %lld Files", "%d Dateien", false},             // another type
      {"Upload %lld Files", "%@ Dateien", false},
      {"Upload %lld Files", "%5lld Dateien", false},  // written otherwise
      {"Upload %lld Files", "%lld Dateien (100%%)", true},
      {"Library", "Mediathek", true},
      {"Library", "Mediathek %@", false},
      {"Library", "100% Musik", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sameFormatArguments(c.key, c.translation), c.same) << c.translation;
  }
}

// The rows sit where rules part. In Polish 22 is "few", but 112 is "many" because its last two
// digits are 12. 21 is "one" in Russian and "many" in Polish. The language may carry a region,
// script or encoding, as in "pt_BR.UTF-8", and a name that gives no language falls to "other",
// even for 1.
TEST(PluralRules, FollowCldrForTheLanguageANameGives) {
  const struct {
    const char* language;
    std::int64_t count;
    const char* category;
  } cases[] = {
      {"en", 1, "one"},
      {"en", 2, "other"},
      {"pl", 1, "one"},
      {"pl", 2, "few"},
      {"pl", 5, "many"},
      {"pl", 21, "many"},
      {"pl", 22, "few"},
      {"pl", 112, "many"},
      {"ru", 21, "one"},
      {"ru", 11, "many"},
      {"uk", 22, "few"},
      {"cs", 3, "few"},
      {"cs", 5, "other"},
      {"fr", 0, "one"},
      {"fr", 1000000, "many"},
      {"pt-BR", 1, "one"},
      {"pt_BR.UTF-8", 2, "other"},
      {"zh-Hans", 1, "other"},
      {"ja", 1, "other"},
      {"sv_SE", 1, "one"},
      {"", 1, "other"},
      {"xx-nonsense!", 2, "other"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pluralCategory(c.language, c.count), c.category) << c.language << " " << c.count;
  }
}

}  // namespace
}  // namespace ov::platform
