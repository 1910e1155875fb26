// Reading string tables in the strings-file text format:
//   /* comment */  "key" = "value";  // comment
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ov::platform {

using StringTable = std::unordered_map<std::string, std::string>;

/// The entries of a strings file: UTF-8 (a byte-order mark is skipped) or
/// UTF-16 with a byte-order mark.  Keys and values are quoted texts with the
/// escapes \" \\ \n \t \r \0, \Uxxxx and \uxxxx (UTF-16 units) and octal
/// \ooo, or bare words; `"key";` alone maps the key to itself.  A later
/// entry for a key replaces an earlier one.  Nothing when the text breaks
/// the format, bytes that are not UTF-8 included.
std::optional<StringTable> parseStringsFile(std::string_view bytes);

}  // namespace ov::platform
