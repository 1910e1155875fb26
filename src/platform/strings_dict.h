// Plural tables in the stringsdict format: a property list that maps each
// key to a format whose variables take a text per plural category.
//   <key>Upload %lld Files</key>
//   <dict>
//     <key>NSStringLocalizedFormatKey</key> <string>%#@files@</string>
//     <key>files</key>
//     <dict>
//       <key>NSStringFormatSpecTypeKey</key> <string>NSStringPluralRuleType</string>
//       <key>NSStringFormatValueTypeKey</key> <string>lld</string>
//       <key>one</key> <string>Upload %lld File</string>
//       <key>other</key> <string>Upload %lld Files</string>
//     </dict>
//   </dict>
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ov::platform {

/// One key's entry: its format, in which "%#@name@" (or "%1$#@name@")
/// stands for the variable `name`, and each variable's texts by plural
/// category ("zero", "one", "two", "few", "many", "other").
struct PluralEntry {
  std::string format;
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> variables;

  /// The format for a count of `category`: each variable replaced by its
  /// text for that category, or for "other" where it has none.  The text
  /// for "zero" stands for a count of 0 in any language that has it.
  /// Nothing when a variable is missing or has neither text.
  std::optional<std::string> resolve(std::string_view category, std::int64_t count) const;
};

using PluralTable = std::unordered_map<std::string, PluralEntry>;

/// The entries of a stringsdict file (an XML property list, UTF-8).  Keys
/// whose value is no entry with a format are left out; variables of a kind
/// other than plural rules are ignored.  Nothing when the text is not a
/// well-formed property list with a dictionary at its top.
std::optional<PluralTable> parseStringsDict(std::string_view bytes);

}  // namespace ov::platform
