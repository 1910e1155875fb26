/*
 * Expands a plural format in one left-to-right pass, looking up a text for each variable reference
 * and copying everything else, so the result is still a format with specifiers such as %lld
 * unfilled.
 */
#include "platform/strings_dict.h"

namespace ov::platform {
namespace {

// The variable reference at format[at], a "%": "%#@name@" or "%N$#@name@";
// its name and the length of the reference, or nothing.
std::optional<std::pair<std::string_view, std::size_t>> referenceAt(std::string_view format,
                                                                    std::size_t at) {
  std::size_t i = at + 1;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
  if (i > at + 1) {
    // Digits without "$" are a width, as in "%5d", not a position.
    if (i >= format.size() || format[i] != '$') return std::nullopt;
    ++i;
  }
  if (format.substr(i, 2) != "#@") return std::nullopt;
  const std::size_t name = i + 2;
  const std::size_t end = format.find('@', name);
  if (end == std::string_view::npos || end == name) return std::nullopt;
  // For "%#@files@" at 0, name is 3 and end is 8, giving length 9.
  return std::pair{format.substr(name, end - name), end + 1 - at};
}

}  // namespace

std::optional<std::string> PluralEntry::resolve(std::string_view category,
                                                std::int64_t count) const {
  std::string out;
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] == '%') {
      // Consuming both signs together keeps "%%#@x@" literal instead of reading a reference at the
      // second one.
      if (format.compare(i, 2, "%%") == 0) {
        out += "%%";
        i += 2;
        continue;
      }
      if (auto reference = referenceAt(format, i)) {
        auto variable = variables.find(reference->first);
        if (variable == variables.end()) return std::nullopt;
        const auto& texts = variable->second;
        auto text = texts.end();
        // An explicit "zero" text wins even where the category for 0 is "other".
        if (count == 0) text = texts.find("zero");
        if (text == texts.end()) text = texts.find(category);
        if (text == texts.end()) text = texts.find("other");
        if (text == texts.end()) return std::nullopt;
        // Inserted text is not scanned again, so a reference inside it stays unexpanded.
        out += text->second;
        i += reference->second;
        continue;
      }
    }
    out += format[i++];
  }
  return out;
}

}  // namespace ov::platform
