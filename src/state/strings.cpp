// The strings bundle of a state and the lookups of the catalogue.
#include "platform/text.h"
#include "state/catalogue.h"
#include "state/shared_state.h"

namespace ov {

// Falls back to the main bundle at each step that yields nothing: no `lang`, no "lproj" folder for
// it, or a folder that does not open.
std::shared_ptr<const platform::Bundle> SharedState::strings() const {
  auto main = platform::mainBundle();
  if (!lang) return main;
  const auto preferred = main->preferredLocalizations();
  // Only the front entry counts: a `lang` further down the list still gets its own folder opened.
  if (!preferred.empty() && platform::text::equivalent(preferred.front(), *lang)) return main;
  auto folder = main->pathForResource(*lang, "lproj");
  if (!folder) return main;
  auto opened = main->open(*folder);
  return opened ? opened : main;
}

namespace catalogue {

std::string localized(const platform::Bundle& bundle, const Text& text) {
  return bundle.localized(text.key, text.comment);
}

// The count is used twice: passed to the bundle's lookup, then written in decimal over each
// placeholder, so "%lld songs" with 3 gives "3 songs".
std::string localized(const platform::Bundle& bundle, const Text& text, std::int64_t count) {
  const std::string format = bundle.localized(text.key, text.comment, count);
  const std::string number = std::to_string(count);
  std::string out;
  out.reserve(format.size() + number.size());
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] == '%') {
      const std::string_view rest = std::string_view(format).substr(i);
      if (rest.starts_with("%lld")) {
        out += number;
        i += 4;
        continue;
      }
      if (rest.starts_with("%1$lld")) {
        out += number;
        i += 6;
        continue;
      }
    }
    // A '%' that starts neither form is copied like any other character.
    out += format[i++];
  }
  return out;
}

}  // namespace catalogue
}  // namespace ov
