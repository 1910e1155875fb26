// Plural categories with ICU's PluralRules, which carry CLDR's rules.
#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "platform/no_destructor.h"
#include "platform/plural_rules.h"

namespace ov::platform {
namespace {

// ICU reads language tags with hyphens; localisation names may be written
// with underscores as locales are, and carry an encoding or a modifier.
icu::Locale localeNamed(std::string_view name) {
  std::string tag(name.substr(0, name.find_first_of(".@")));
  std::replace(tag.begin(), tag.end(), '_', '-');
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
  if (U_FAILURE(status) || locale.isBogus()) return icu::Locale::getRoot();
  return locale;
}

// The rules of a language, made once per process: a menu asks for them at
// every build.  Absent when ICU has none to give.  PluralRules::select is
// const and safe to call from several threads at once.
const icu::PluralRules* rulesFor(std::string_view language) {
  static NoDestructor<std::mutex> mutex;
  static NoDestructor<std::map<std::string, std::unique_ptr<icu::PluralRules>, std::less<>>> made;
  std::lock_guard lock(*mutex);
  auto it = made->find(language);
  if (it == made->end()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(localeNamed(language), status));
    if (U_FAILURE(status)) rules.reset();
    it = made->emplace(std::string(language), std::move(rules)).first;
  }
  return it->second.get();
}

}  // namespace

std::string pluralCategory(std::string_view language, std::int64_t count) {
  const icu::PluralRules* rules = rulesFor(language);
  if (!rules) return "other";
  // A double holds every count up to 2^53 exactly, far beyond any
  // selection; the rules of integers depend on their last digits only.
  const icu::UnicodeString keyword = rules->select(static_cast<double>(count));
  std::string out;
  keyword.toUTF8String(out);
  return out.empty() ? "other" : out;
}

}  // namespace ov::platform
