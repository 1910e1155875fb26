// The main bundle: the shipped resources beside the program, in the user's
// languages from the locale environment.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>

#include "platform/bundle.h"
#include "platform/service.h"
#include "support/temp_home.h"

namespace ov::platform {
namespace {

// Sets the locale variables for one case and puts the old ones back.
class Locale {
 public:
  explicit Locale(const std::map<std::string, const char*>& values) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      if (const char* old = ::getenv(name)) saved_[name] = old;
      auto it = values.find(name);
      if (it != values.end() && it->second)
        ::setenv(name, it->second, 1);
      else
        ::unsetenv(name);
    }
  }
  ~Locale() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      auto it = saved_.find(name);
      if (it != saved_.end())
        ::setenv(name, it->second.c_str(), 1);
      else
        ::unsetenv(name);
    }
  }

 private:
  std::map<std::string, std::string> saved_;
};

TEST(MainBundle, FollowsTheLocaleEnvironmentInItsPrecedence) {
  const struct {
    std::map<std::string, const char*> env;
    std::vector<std::string> preferred;
    const char* library;
  } cases[] = {
      {{}, {"en"}, "Library"},
      {{{"LANG", "de_DE.UTF-8"}}, {"de", "en"}, "Mediathek"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, {"en"}, "Library"},
      {{{"LC_MESSAGES", "en_US"}, {"LC_ALL", "de_AT@euro"}}, {"de", "en"}, "Mediathek"},
      {{{"LANGUAGE", "eo:de"}, {"LANG", "en_GB.UTF-8"}}, {"de", "en"}, "Mediathek"},
      {{{"LANGUAGE", "de"}, {"LANG", "C.UTF-8"}}, {"en"}, "Library"},  // C: no translation
      // The names a desktop gives its languages, against the bundle's:
      // a region or script of the bundle's own, or the language alone.
      {{{"LANG", "pt_BR.UTF-8"}}, {"pt-BR", "en"}, "Biblioteca"},
      {{{"LANG", "pt_PT.UTF-8"}}, {"en"}, "Library"},  // not Brazil's, as gettext has it
      {{{"LANGUAGE", "pt"}, {"LANG", "fr_FR.UTF-8"}}, {"fr", "en"}, "Biblioth\u00e8que"},
      {{{"LANG", "zh_CN.UTF-8"}}, {"zh-Hans", "en"}, "\u8d44\u6599\u5e93"},
      {{{"LANGUAGE", "zh_SG:zh"}, {"LANG", "en_US.UTF-8"}},
       {"zh-Hans", "en"},
       "\u8d44\u6599\u5e93"},
      {{{"LANG", "zh_TW.UTF-8"}}, {"en"}, "Library"},  // traditional characters
      {{{"LANGUAGE", "zh_Hant_HK:zh-Hans"}, {"LANG", "en_US"}},
       {"zh-Hans", "en"},
       "\u8d44\u6599\u5e93"},
      {{{"LC_ALL", "sv_SE.UTF-8"}}, {"sv", "en"}, "Bibliotek"},
      {{{"LANGUAGE", "sr@latin:uk"}, {"LANG", "sr_RS.UTF-8@latin"}},
       {"uk", "en"},
       "\u041c\u0435\u0434\u0456\u0430\u0442\u0435\u043a\u0430"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Locale locale(cases[i].env);
    auto bundle = mainBundle();
    EXPECT_EQ(bundle->preferredLocalizations(), cases[i].preferred) << "case " << i;
    EXPECT_EQ(bundle->localized("Library"), cases[i].library) << "case " << i;
  }
}

TEST(MainBundle, HasItsImagesAndNothingOutsideIt) {
  auto bundle = mainBundle();
  for (const char* name : {"Badge", "MenuTile"}) {
    auto image = bundle->image(name);
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->name, name);
    EXPECT_TRUE(image->path.ends_with(std::string("/") + name + ".png"));
  }
  EXPECT_FALSE(bundle->image("Missing"));
  EXPECT_FALSE(bundle->pathForResource("..", "lproj"));
  EXPECT_FALSE(bundle->pathForResource("../resources/de", "lproj"));
  EXPECT_TRUE(bundle->pathForResource("de", "lproj"));
}

// A host that names its resources folder gets that folder's images and
// tables, in the languages the locale environment gives the default bundle.
TEST(MainBundle, OnAFolderTheHostNamesKeepsTheUsersLanguages) {
  testing::TempHome home;
  const auto folder = home.path() / "installed";
  testing::TempHome::write(folder / "Badge.png", "png");
  testing::TempHome::write(folder / "de.lproj/Localizable.strings",
                           "\"Library\" = \"Bibliothek\";");
  testing::TempHome::write(folder / "en.lproj/Localizable.strings", "");
  ResourcesMainBundle named(folder.string());
  Installed<MainBundle> installed(named);

  Locale locale({{"LANGUAGE", "fr:de"}, {"LANG", "en_GB.UTF-8"}});  // no French there
  auto bundle = mainBundle();
  EXPECT_EQ(bundle->preferredLocalizations(), (std::vector<std::string>{"de", "en"}));
  EXPECT_EQ(bundle->localized("Library"), "Bibliothek");
  auto badge = bundle->image("Badge");
  ASSERT_TRUE(badge);
  EXPECT_EQ(badge->path, (folder / "Badge.png").string());
  EXPECT_FALSE(bundle->image("MenuTile"));  // the default folder has it; this one does not
}

}  // namespace
}  // namespace ov::platform
