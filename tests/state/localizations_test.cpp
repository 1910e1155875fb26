// The localisations the extension ships: every text of the catalogue in
// every language, taking the arguments its key takes, with a plural form
// for every category that a count of files reaches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/fake/folder_bundle.h"
#include "platform/format_arguments.h"
#include "platform/plural_rules.h"
#include "platform/service.h"
#include "platform/strings_dict.h"
#include "platform/strings_file.h"
#include "state/catalogue.h"
#include "state/shared_state.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

// Both the parsing below and the bundle in countTitle read from this folder. It must exist, since
// the directory iterator throws on a missing one.
const fs::path kResources = ORVALUNE_TEST_RESOURCES;

// Kept by hand: a text added to the catalogue must be added here too. Otherwise its key in a table
// is reported as stale, and a language that lacks it goes unnoticed.
constexpr catalogue::Text kCatalogue[] = {
    catalogue::onOrvalune,     catalogue::signIn,      catalogue::uploading,  catalogue::copyLink,
    catalogue::upload,         catalogue::uploadFiles, catalogue::library,    catalogue::newFolder,
    catalogue::newFinalFolder, catalogue::newVersion,  catalogue::chooseSong, catalogue::uploadHere,
};

// Nothing means that the file could not be opened, while an empty file gives an empty string. The
// caller relies on this to tell a language without a plural table from one whose table is bad.
std::optional<std::string> read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Names come without the suffix, "pt-BR" for "pt-BR.lproj", and in a set, as a directory is listed
// in no fixed order.
std::set<std::string> shippedLocalizations() {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(kResources)) {
    if (entry.path().extension() == ".lproj") out.insert(entry.path().stem().string());
  }
  return out;
}

// The plural categories that a selection of two files or more falls in,
// as far as the rules of any language tell them apart: by the last two
// digits, and by millions (French "1 000 000 de fichiers").
std::set<std::string> categoriesOfFileCounts(const std::string& language) {
  std::set<std::string> out;
  // Up to 200 every pair of last digits occurs. Polish gives "few" (2) and "many" (5) but not
  // "one", which it keeps for 1 alone; Russian gives "one" as well, at 21.
  for (std::int64_t count = 2; count <= 200; ++count) {
    out.insert(platform::pluralCategory(language, count));
  }
  // French reaches "many" here, at 1000000; the smaller counts give it only "other".
  for (std::int64_t count : {1000, 1000000, 2000000, 1000000000}) {
    out.insert(platform::pluralCategory(language, count));
  }
  return out;
}

TEST(Localizations, AreTheLanguagesOfTheREADME) {
  EXPECT_EQ(shippedLocalizations(),
            (std::set<std::string>{"en", "de", "fr", "es", "it", "pt-BR", "nl", "sv", "pl", "ru",
                                   "uk", "cs", "ja", "zh-Hans", "ko"}));
}

// Each catalogue key must be in exactly one of a language's two tables, and neither table may hold
// a key the catalogue lacks. A failed ASSERT ends the whole test, so the languages after it are
// not looked at; a failed EXPECT lets the loop go on.
TEST(Localizations, HoldEveryKeyWithItsArgumentsAndEveryPluralForm) {
  std::set<std::string_view> keys;
  for (const auto& text : kCatalogue) keys.insert(text.key);
  for (const std::string& language : shippedLocalizations()) {
    SCOPED_TRACE(language);
    const fs::path folder = kResources / (language + ".lproj");
    const auto bytes = read(folder / "Localizable.strings");
    ASSERT_TRUE(bytes);
    const auto strings = platform::parseStringsFile(*bytes);
    ASSERT_TRUE(strings) << "the strings table does not read";
    platform::PluralTable plurals;
    // A language may do without this file. Its plural table then stays empty, and its counted
    // texts have to pass the check for a single form below.
    if (auto dict = read(folder / "Localizable.stringsdict")) {
      auto parsed = platform::parseStringsDict(*dict);
      ASSERT_TRUE(parsed) << "the plural table does not read";
      plurals = std::move(*parsed);
    }
    for (const auto& [key, value] : *strings) EXPECT_TRUE(keys.count(key)) << "stale key " << key;
    for (const auto& [key, value] : plurals) EXPECT_TRUE(keys.count(key)) << "stale key " << key;

    const std::set<std::string> reached = categoriesOfFileCounts(language);
    for (const auto& text : kCatalogue) {
      const std::string key(text.key);
      auto string = strings->find(key);
      auto plural = plurals.find(key);
      if (plural == plurals.end()) {
        ASSERT_NE(string, strings->end()) << "no text for " << key;
        EXPECT_TRUE(platform::sameFormatArguments(key, string->second)) << string->second;
        // English is exempt because the keys are the English texts themselves.
        if (language != "en") EXPECT_NE(string->second, key) << "untranslated";
        // Holds both ways: a translation may neither drop the name nor add it where the key has
        // none.
        EXPECT_EQ(string->second.find("orvalune") != std::string::npos,
                  key.find("orvalune") != std::string::npos)
            << string->second;
        // A counted text with one form only where the language has one
        // for every count it is asked for.
        if (key.find('%') != std::string::npos) {
          // Japanese passes with one form. So would German, whose "one" is for 1 alone, a count
          // outside the range. Polish reaches "few" and "many" and fails.
          EXPECT_EQ(reached, std::set<std::string>{"other"}) << key << " needs plural forms";
        }
        continue;
      }
      EXPECT_EQ(string, strings->end()) << key << " in both tables";
      for (const auto& [name, forms] : plural->second.variables) {
        // Asked of the forms directly, because resolve falls back to "other" and would hide a
        // missing "few".
        for (const std::string& category : reached) {
          EXPECT_TRUE(forms.count(category)) << key << " has no form for " << category;
        }
        // Needed even where no count reaches it, as in Polish: it is the form that resolve falls
        // back to.
        EXPECT_TRUE(forms.count("other")) << key;
      }
      for (const std::string& category : reached) {
        // The count is 2 so that the category decides; a count of 0 would pick a "zero" form
        // instead.
        auto format = plural->second.resolve(category, 2);
        ASSERT_TRUE(format) << category;
        EXPECT_TRUE(platform::sameFormatArguments(key, *format)) << *format;
        // Unlike the check for single texts, this one does not look at the key: every text in a
        // plural table must contain the name.
        EXPECT_NE(format->find("orvalune"), std::string::npos) << *format;
      }
    }
  }
}

// The count title as the menu shows it, for the user's locale.
std::string countTitle(const std::string& locale, std::int64_t count) {
  // The bundle is declared before its installation, so it is destroyed after it and outlives its
  // use as the main bundle.
  platform::fake::FolderMainBundle main(kResources.string(), {locale});
  platform::Installed<platform::MainBundle> installed(main);
  // A fresh state for each call, so no strings from an earlier locale are reused; the temporary
  // lives until the title is made.
  return catalogue::localized(*SharedState().strings(), catalogue::uploadFiles, count);
}

// Goes through the bundle, from a locale name to the finished title. The rows for 1 cover a form
// that the test above does not ask of Polish. 21 separates Polish from Russian, which uses its
// singular there, and the French million needs its "de".
TEST(Localizations, CountFilesInTheFormsOfEachLanguage) {
  const struct {
    const char* locale;
    std::int64_t count;
    const char* title;
  } cases[] = {
      {"pl_PL.UTF-8", 1, "Wy\u015blij 1 plik do orvalune"},
      {"pl_PL.UTF-8", 2, "Wy\u015blij 2 pliki do orvalune"},
      {"pl_PL.UTF-8", 5, "Wy\u015blij 5 plik\u00f3w do orvalune"},
      {"pl_PL.UTF-8", 21, "Wy\u015blij 21 plik\u00f3w do orvalune"},
      {"pl_PL.UTF-8", 22, "Wy\u015blij 22 pliki do orvalune"},
      {"ru_RU.UTF-8", 1,
       "\u0417\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c 1 \u0444\u0430\u0439\u043b \u0432 "
       "orvalune"},
      {"ru_RU.UTF-8", 2,
       "\u0417\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c 2 \u0444\u0430\u0439\u043b\u0430 "
       "\u0432 orvalune"},
      {"ru_RU.UTF-8", 5,
       "\u0417\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c 5 "
       "\u0444\u0430\u0439\u043b\u043e\u0432 \u0432 orvalune"},
      {"ru_RU.UTF-8", 21,
       "\u0417\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c 21 \u0444\u0430\u0439\u043b \u0432 "
       "orvalune"},
      {"ru_RU.UTF-8", 22,
       "\u0417\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c 22 \u0444\u0430\u0439\u043b\u0430 "
       "\u0432 orvalune"},
      {"fr_FR.UTF-8", 2, "Envoyer 2 fichiers vers orvalune"},
      {"fr_FR.UTF-8", 1000000, "Envoyer 1000000 de fichiers vers orvalune"},
      {"ja_JP.UTF-8", 2,
       "2 \u500b\u306e\u30d5\u30a1\u30a4\u30eb\u3092 orvalune "
       "\u306b\u30a2\u30c3\u30d7\u30ed\u30fc\u30c9"},
      {"de_DE.UTF-8", 2, "2 Dateien zu orvalune hochladen"},
      {"en_US.UTF-8", 2, "Upload 2 Files to orvalune"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(countTitle(c.locale, c.count), c.title) << c.locale << " " << c.count;
  }
}

}  // namespace
}  // namespace ov
