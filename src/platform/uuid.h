// Random identifiers.
#pragma once

#include <string>
#include <string_view>

namespace ov::platform {

/// A new random (version 4) UUID from the system's random source, as its
/// canonical upper-case text: 8-4-4-4-12 hexadecimal digits.
std::string newUuid();

/// Whether `text` is a UUID text: 36 characters in the 8-4-4-4-12 form of
/// hexadecimal digits of either letter case.
bool isUuid(std::string_view text);

}  // namespace ov::platform
