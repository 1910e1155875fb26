// The trailing decorations of song names, found without the regular
// expression engine in text that is all ASCII.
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

/// The leftmost match of the decoration in `text`, as the regular
/// expression search gives it ("$" taken as the very end), for a text of
/// ASCII characters only; for any other text the caller asks the engine.
/// In ASCII, "\s" is a tab, line feed, vertical tab, form feed, carriage
/// return or space, "\d" a digit, and "\b" lies between a letter, digit or
/// "_" and anything else.
std::optional<platform::text::Range> findAsciiDecoration(Decoration which,
                                                         std::string_view text);

}  // namespace ov::OV
