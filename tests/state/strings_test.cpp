// The strings bundle of a state and the lookups of the catalogue.
#include <gtest/gtest.h>

#include "platform/fake/folder_bundle.h"
#include "platform/service.h"
#include "state/catalogue.h"
#include "state/shared_state.h"
#include "support/temp_home.h"

namespace ov {
namespace {

using platform::MainBundle;

// The plural table of one counted text, with its forms by category.
std::string pluralTable(std::string_view key,
                        std::vector<std::pair<std::string, std::string>> forms) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>";
  out += key;
  out +=
      "</key><dict><key>NSStringLocalizedFormatKey</key><string>%#@n@</string><key>n</key><dict>"
      "<key>NSStringFormatSpecTypeKey</key><string>NSStringPluralRuleType</string>";
  for (const auto& [category, text] : forms) {
    out += "<key>" + category + "</key><string>" + text + "</string>";
  }
  return out + "</dict></dict></dict></plist>";
}

// A bundle with English and German tables, a French one that lacks most
// keys, and Polish, Russian and Czech ones with plural tables, sound and
// not.
class Strings : public ::testing::Test {
 protected:
  Strings() {
    const auto b = home.path() / "b";
    testing::TempHome::write(b / "en.lproj/Localizable.strings", "\"Library\" = \"Library\";\n");
    testing::TempHome::write(b / "de.lproj/Localizable.strings",
                             "/* Deutsch */\n\"Library\" = \"Mediathek\";\n"
                             "\"Upload %lld Files to orvalune\" = \"%lld Dateien (100%) %@\";\n");
    testing::TempHome::write(
        b / "fr.lproj/Localizable.strings",
        "\"Upload %lld Files to orvalune\" = \"T\u00e9l\u00e9verser %1$lld fichiers\";\n");
    // Polish: a plural table that is no property list.
    testing::TempHome::write(b / "pl.lproj/Localizable.strings", "\"Library\" = \"Biblioteka\";\n");
    testing::TempHome::write(b / "pl.lproj/Localizable.stringsdict", "<plist><dict><key>");
    // Russian: one form lost its count; the strings table's text stands.
    testing::TempHome::write(
        b / "ru.lproj/Localizable.strings",
        "\"Upload %lld Files to orvalune\" = \"\u0424\u0430\u0439\u043b\u044b: %lld\";\n");
    testing::TempHome::write(
        b / "ru.lproj/Localizable.stringsdict",
        pluralTable(
            catalogue::uploadFiles.key,
            {{"one", "%lld f"}, {"few", "%lld fa"}, {"many", "many f"}, {"other", "%lld fa"}}));
    // Czech: sound plural forms, which come before the strings table's
    // text of the same key; a text that takes an argument its key does not.
    testing::TempHome::write(b / "cs.lproj/Localizable.strings",
                             "\"Library\" = \"Knihovna %@\";\n"
                             "\"Upload %lld Files to orvalune\" = \"%lld soubor\u016f!\";\n");
    testing::TempHome::write(
        b / "cs.lproj/Localizable.stringsdict",
        pluralTable(
            catalogue::uploadFiles.key,
            {{"one", "%lld soubor"}, {"few", "%lld soubory"}, {"other", "%lld soubor\u016f"}}));
  }

  std::string root() const { return (home.path() / "b").string(); }

  std::string library(std::optional<std::string> lang, std::vector<std::string> user) {
    platform::fake::FolderMainBundle main(root(), std::move(user));
    platform::Installed<MainBundle> installed(main);
    SharedState state;
    state.lang = std::move(lang);
    return catalogue::localized(*state.strings(), catalogue::library);
  }

  std::string files(std::optional<std::string> lang, std::int64_t count) {
    platform::fake::FolderMainBundle main(root(), {"en"});
    platform::Installed<MainBundle> installed(main);
    SharedState state;
    state.lang = std::move(lang);
    return catalogue::localized(*state.strings(), catalogue::uploadFiles, count);
  }

  testing::TempHome home;
};

TEST_F(Strings, TheStatesLanguageChoosesTheTable) {
  const struct {
    std::optional<std::string> lang;
    std::vector<std::string> user;
    const char* text;
  } cases[] = {
      {std::nullopt, {"de_DE.UTF-8"}, "Mediathek"},  // the user's own language
      {std::nullopt, {"it_IT"}, "Library"},          // no Italian: the development region
      {"de", {"en_GB"}, "Mediathek"},                // the state overrides the user
      {"en", {"de_DE"}, "Library"},
      {"de", {"de"}, "Mediathek"},     // already the main bundle's language
      {"it", {"de"}, "Mediathek"},     // no such localisation: the main bundle
      {"fr", {"de"}, "Library"},       // French lacks the key: the key, not German
      {"../b/de", {"en"}, "Library"},  // a path is no localisation name
  };
  for (const auto& c : cases) {
    EXPECT_EQ(library(c.lang, c.user), c.text) << c.lang.value_or("(none)");
  }
}

TEST_F(Strings, TheCountTakesOnlyThePlaceOfItsPlaceholder) {
  EXPECT_EQ(files(std::nullopt, 3), "Upload 3 Files to orvalune");  // English table lacks it
  EXPECT_EQ(files("fr", 2), "T\u00e9l\u00e9verser 2 fichiers");
}

// A table that cannot be read, or a translation that takes other arguments
// than its key, is never shown: the English key stands for that text, and
// only for that one.
TEST_F(Strings, WhatCannotBeShownFallsBackToEnglishForItsKeyAlone) {
  EXPECT_EQ(files("de", 12), "Upload 12 Files to orvalune");  // an argument more than the key's
  EXPECT_EQ(library("de", {"en"}), "Mediathek");
  EXPECT_EQ(files("pl", 5), "Upload 5 Files to orvalune");  // a broken plural table
  EXPECT_EQ(library("pl", {"en"}), "Biblioteka");
  EXPECT_EQ(files("ru", 5), "\u0424\u0430\u0439\u043b\u044b: 5");  // a form without its count
  EXPECT_EQ(library("cs", {"en"}), "Library");
  const struct {
    std::int64_t count;
    const char* text;
  } czech[] = {{1, "1 soubor"}, {3, "3 soubory"}, {5, "5 soubor\u016f"}, {22, "22 soubor\u016f"}};
  for (const auto& c : czech) EXPECT_EQ(files("cs", c.count), c.text) << c.count;
}

}  // namespace
}  // namespace ov
