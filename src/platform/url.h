// URL decomposition and percent-encoding (RFC 3986).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ov::platform::url {

/// The parts of a URL, still percent-encoded.  An absent part was not in the
/// text at all; an empty one was there with nothing in it ("x://h?" has an
/// empty query, "x://h" none).
struct Parts {
  std::string scheme;
  std::optional<std::string> host;  // absent without an authority ("x:y")
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

/// Splits an absolute URL into its parts without resolving it against any
/// base; nothing when the text is not a URL.
std::optional<Parts> split(std::string_view text);

/// Percent-encodes, as %XX with upper-case digits, every byte except the
/// unreserved characters (letters, digits, "-", ".", "_", "~") and those
/// listed in `allowed`.
std::string escape(std::string_view bytes, std::string_view allowed);

/// Decodes the %XX escapes of `text`; nothing when an escape is malformed.
/// The result may hold any byte, NUL included.
std::optional<std::string> unescape(std::string_view text);

}  // namespace ov::platform::url
