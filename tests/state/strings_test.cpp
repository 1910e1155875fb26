// The strings bundle of a state and the lookups of the catalogue.
#include <gtest/gtest.h>

#include "platform/directory_bundle.h"
#include "platform/fake/folder_bundle.h"
#include "platform/service.h"
#include "state/catalogue.h"
#include "state/shared_state.h"
#include "support/temp_home.h"

namespace ov {
namespace {

using platform::MainBundle;

// A bundle with English and German tables and a French one that lacks
// most keys.
class Strings : public ::testing::Test {
 protected:
  Strings() {
    testing::TempHome::write(home.path() / "b/en.lproj/Localizable.strings",
                             "\"Library\" = \"Library\";\n");
    testing::TempHome::write(
        home.path() / "b/de.lproj/Localizable.strings",
        "/* Deutsch */\n\"Library\" = \"Mediathek\";\n"
        "\"Upload %lld Files to orvalune\" = \"%lld Dateien (100%) %d %@\";\n");
    testing::TempHome::write(
        home.path() / "b/fr.lproj/Localizable.strings",
        "\"Upload %lld Files to orvalune\" = \"T\u00e9l\u00e9verser %1$lld fichiers\";\n");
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
  EXPECT_EQ(files("de", 12), "12 Dateien (100%) %d %@");
  EXPECT_EQ(files("fr", 2), "T\u00e9l\u00e9verser 2 fichiers");
}

TEST(Catalogue, TheShippedTablesHaveEveryKey) {
  const std::string resources = std::string(ORVALUNE_TEST_RESOURCES);
  for (const char* language : {"en", "de"}) {
    platform::DirectoryBundle bundle(resources, {language});
    for (const auto& text : {catalogue::onOrvalune, catalogue::signIn, catalogue::uploading,
                             catalogue::copyLink, catalogue::upload, catalogue::uploadFiles,
                             catalogue::library, catalogue::newFolder, catalogue::newFinalFolder,
                             catalogue::newVersion, catalogue::chooseSong, catalogue::uploadHere}) {
      const std::string translated = bundle.localized(text.key, text.comment);
      if (std::string(language) == "en") {
        EXPECT_EQ(translated, text.key);
      } else {
        EXPECT_NE(translated, text.key) << text.key;
      }
    }
  }
}

}  // namespace
}  // namespace ov
