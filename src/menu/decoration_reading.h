// The trailing decorations of song names, read back from the end of the
// text where its characters there are ASCII, without the regular
// expression engine.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/text.h"

namespace ov::OV {

/// The three decorations that base names lose, in the order they are tried.
enum class Decoration {
  number,   // \s*\(\d+\)$           'take (2)'
  version,  // [\s\-]*\bv\s?\d+([.,]\d+)*$   'song - v1.2'
  date,     // [\s\-]*\b\d{1,2}[.\-/]\d{1,2}([.\-/]\d{2,4})?$   'mix 3/4/2024'
};

/// What the regular expression search gives for the decoration in `text`
/// ("$" taken as the very end): its leftmost match, or none.  Nothing at
/// all when the answer depends on a character beyond ASCII, which only the
/// engine knows (a space, digit or letter of another script): the caller
/// then asks the engine.  In ASCII, "\s" is a tab, line feed, vertical tab,
/// form feed, carriage return or space, "\d" a digit, and "\b" lies between
/// a letter, digit or "_" and anything else.
std::optional<std::optional<platform::text::Range>> readDecoration(Decoration which,
                                                                   std::string_view text);

}  // namespace ov::OV
