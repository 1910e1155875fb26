// The file manager's order of names.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "platform/text.h"

namespace ov::platform::text {
namespace {

int sign(int value) { return (value > 0) - (value < 0); }

TEST(Collator, PairsInTheRootOrder) {
  const Collator root = Collator::forLocale("C");
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"File2", "File10", -1},
      {"b", "C", -1},
      {"/b", "/C", -1},
      {"e", "\u00e9", -1},  // accents after letters
      {"\u00e9", "f", -1},
      {"a", "A", -1},  // case only breaks ties
      {"a", "B", -1},
      {"7", "007", -1},  // equal values: fewer digits first
      {"x7a", "x007a", -1},
      {"007", "8", -1},
      {"x007b", "x7c", -1},            // the value ties, the letters do not
      {"\u0667", "10", -1},            // digits of any script by value
      {"Caf\u00e9", "Cafe\u0301", 1},  // canonically equal, yet not the same text
      {"a\x01"
       "b",
       "ab", -1},           // an ignorable control character still counts
      {"\xff", "\xfe", 1},  // ill-formed bytes by their value
      {"", "a", -1},
      {"abc", "abc", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(root.compare(c.a, c.b)), c.order) << c.a << " " << c.b;
    EXPECT_EQ(sign(root.compare(c.b, c.a)), -c.order) << c.b << " " << c.a;
  }
}

TEST(Collator, Locales) {
  const struct {
    const char* locale;
    int aUmlautVsZ;
  } cases[] = {
      {"sv_SE.UTF-8", 1}, {"sv-SE", 1},  {"de_DE.UTF-8@euro", -1},
      {"", -1},           {"C", -1},     {"POSIX", -1},
      {"C.UTF-8", -1},    {"xx_YY", -1}, {"!!", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(Collator::forLocale(c.locale).compare("\u00e4", "z")), c.aUmlautVsZ) << c.locale;
  }
}

// Sets or clears the three locale variables for the life of the object.
class LocaleVariables {
 public:
  LocaleVariables(const char* all, const char* collate, const char* lang) {
    for (int i = 0; i < 3; ++i) {
      if (const char* old = ::getenv(kNames[i])) previous_[i] = old;
    }
    set(0, all);
    set(1, collate);
    set(2, lang);
  }
  ~LocaleVariables() {
    for (int i = 0; i < 3; ++i) set(i, previous_[i] ? previous_[i]->c_str() : nullptr);
  }

 private:
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_COLLATE", "LANG"};
  static void set(int i, const char* value) {
    if (value)
      ::setenv(kNames[i], value, 1);
    else
      ::unsetenv(kNames[i]);
  }
  std::optional<std::string> previous_[3];
};

TEST(Collator, TheUsersLocaleFromTheEnvironment) {
  const struct {
    const char* all;
    const char* collate;
    const char* lang;
    int aUmlautVsZ;
  } cases[] = {
      {nullptr, nullptr, "sv_SE.UTF-8", 1},
      {nullptr, "sv_SE.UTF-8", "de_DE.UTF-8", 1},
      {"de_DE.UTF-8", "sv_SE.UTF-8", "sv_SE.UTF-8", -1},
      {"", "sv_SE.UTF-8", nullptr, 1},  // an empty variable counts as unset
      {"C", "sv_SE.UTF-8", nullptr, -1},
      {nullptr, nullptr, nullptr, -1},
  };
  for (const auto& c : cases) {
    LocaleVariables variables(c.all, c.collate, c.lang);
    EXPECT_EQ(sign(Collator::user().compare("\u00e4", "z")), c.aUmlautVsZ)
        << (c.all ? c.all : "-") << " " << (c.collate ? c.collate : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST(Collator, IsATotalOrder) {
  // Texts on which a careless tie-break loses transitivity: digits of
  // several scripts next to letters that sort between them, ignorables,
  // ill-formed bytes, case and accents.
  const std::vector<std::string> texts{
      "a",
      "A",
      "\u00e1",
      "a\u0301",
      "a1",
      "a01",
      "a001",
      "a\u0661",
      "a\u0660\u0661",
      "a1b",
      "a01a",
      "aX",
      "a\x01",
      "a\x01"
      "1",
      "a\xff",
      "a\xfe",
      "a\xff"
      "1",
      "1",
      "01",
      "\u0661",
      "x",
      "X",
      "",
      "a 1",
  };
  const Collator root = Collator::forLocale("");
  const std::size_t n = texts.size();
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(root.compare(texts[i], texts[i]), 0);
    for (std::size_t j = 0; j < n; ++j) {
      const int ij = sign(root.compare(texts[i], texts[j]));
      if (i != j) {
        EXPECT_NE(ij, 0) << i << " " << j;
      }
      EXPECT_EQ(ij, -sign(root.compare(texts[j], texts[i]))) << i << " " << j;
      for (std::size_t k = 0; k < n; ++k) {
        if (ij < 0 && root.compare(texts[j], texts[k]) < 0) {
          EXPECT_LT(root.compare(texts[i], texts[k]), 0) << i << " " << j << " " << k;
        }
      }
    }
  }
}

TEST(Collator, SortedIsStable) {
  const std::vector<std::string_view> texts{"b", "File10", "a", "b", "File2", "A", "a"};
  EXPECT_EQ(Collator::forLocale("en_US").sorted(texts),
            (std::vector<std::size_t>{2, 6, 5, 0, 3, 4, 1}));
}

}  // namespace
}  // namespace ov::platform::text
