// Unicode text operations on UTF-8 strings.
#pragma once

#include <string>
#include <string_view>

namespace ov::platform::text {

/// The canonical composition (NFC) of the text.  Text that is not valid
/// UTF-8 is returned as it is, so it only ever equals itself.
std::string nfc(std::string_view text);

/// Whether the texts are canonically equivalent: a precomposed and a
/// decomposed accented letter are the same; letter case matters.
bool equivalent(std::string_view a, std::string_view b);

/// Whether `text` begins with `prefix` under canonical equivalence, taking
/// whole characters only: a prefix followed in `text` by a combining mark
/// that attaches to its last character does not count.
bool hasPrefix(std::string_view text, std::string_view prefix);

/// The full Unicode lower-case mapping, independent of the user's locale.
std::string lower(std::string_view text);

}  // namespace ov::platform::text
