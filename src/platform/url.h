// URL decomposition, percent-encoding (RFC 3986) and query items.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::platform::url {

/// The parts of a URL, still percent-encoded.  An absent part was not in the
/// text at all; an empty one was there with nothing in it ("x://h?" has an
/// empty query, "x://h" none).
struct Parts {
  std::string scheme;               // as written, letter case kept
  std::optional<std::string> host;  // absent without an authority ("x:y")
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

/// Splits an absolute URL into its parts without resolving it against any
/// base; nothing when the text is not a URL.  Lenient about characters that
/// a URL may not hold: a raw space or non-ASCII byte comes back escaped.
std::optional<Parts> split(std::string_view text);

/// Splits like `split`, but only a text that is a URL exactly as RFC 3986
/// writes it: nothing for a character outside the URL alphabet (a space, a
/// control, a byte above 0x7F, any of `"<>\^{|}`), a malformed escape,
/// brackets anywhere but around an IP-literal host, or a second "#".
std::optional<Parts> parse(std::string_view text);

/// Percent-encodes, as %XX with upper-case digits, every byte except the
/// unreserved characters (letters, digits, "-", ".", "_", "~") and those
/// listed in `allowed`.
std::string escape(std::string_view bytes, std::string_view allowed);

/// Decodes the %XX escapes of `text`; nothing when an escape is malformed.
/// The result may hold any byte, NUL included.
std::optional<std::string> unescape(std::string_view text);

/// One item of a query: a name and, unless it was written without "=", a
/// value.  Both are decoded and may hold any byte.
struct QueryItem {
  std::string name;
  std::optional<std::string> value;
  friend bool operator==(const QueryItem&, const QueryItem&) = default;
};

/// The query text of the items, in order, joined by "&": each name, then "="
/// and the value when it has one.  Names and values are percent-encoded so
/// that "&", "=", "+", "#" and "%" are always escaped and any text comes back
/// whole from `queryItems`; "/" stays as it is and a space becomes %20.
std::string query(const std::vector<QueryItem>& items);

/// The items of a query text as `parse` gives it: split at every "&" and at
/// the first "=" of each piece, then decoded.  A "+" stays a plus sign.  The
/// empty text has no items.  Nothing when an escape is malformed.
std::optional<std::vector<QueryItem>> queryItems(std::string_view query);

}  // namespace ov::platform::url
