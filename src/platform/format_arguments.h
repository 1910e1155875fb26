// The arguments that a printf-style format text takes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov::platform {

/// One conversion of a format: the argument it takes (counted from 1,
/// "%2$d" names the second) and how it is written without its position
/// ("lld", "5.2f", "@").
struct FormatArgument {
  int position = 0;
  std::string conversion;
  friend bool operator==(const FormatArgument&, const FormatArgument&) = default;
  friend auto operator<=>(const FormatArgument&, const FormatArgument&) = default;
};

/// The conversions of `text` as printf and Foundation read them (flags,
/// width, precision, length, then one of "diouxXDOUeEfFgGaAcCsSpn@"),
/// ordered by position.  "%%" and a "%" that starts no conversion take no
/// argument.
std::vector<FormatArgument> formatArguments(std::string_view text);

/// Whether a translation takes the same arguments, written the same way,
/// as its key: "%1$lld" stands for "%lld", but "%d" or a second "%lld" do
/// not, and the translation is then no stand-in for the key.
bool sameFormatArguments(std::string_view key, std::string_view translation);

}  // namespace ov::platform
