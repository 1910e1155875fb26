// The plural categories of languages, from CLDR's rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ov::platform {

/// The CLDR plural category that `count` falls in for a language, named as
/// a localisation or a locale is ("pl", "pt-BR", "zh-Hans", "sv_SE"): one
/// of "zero", "one", "two", "few", "many" and "other".  "other" for a name
/// that no rule set knows, the one category every language has.  Safe to
/// use from any thread.
std::string pluralCategory(std::string_view language, std::int64_t count);

}  // namespace ov::platform
