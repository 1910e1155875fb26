// URL decomposition and percent-encoding with GLib's GUri.
#include <glib.h>

#include "platform/url.h"

namespace ov::platform::url {
namespace {

std::optional<std::string> take(char* text) {
  if (!text) return std::nullopt;
  std::string out(text);
  g_free(text);
  return out;
}

}  // namespace

std::optional<Parts> split(std::string_view text) {
  // GUri wants a C string: a NUL inside the text is no URL.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string copy(text);
  char *scheme = nullptr, *host = nullptr, *path = nullptr, *query = nullptr, *fragment = nullptr;
  // Encoded: every part comes back exactly as written, escapes and all, so
  // that the caller decides how each part is decoded.
  if (!g_uri_split(copy.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS),
                   &scheme, nullptr, &host, nullptr, &path, &query, &fragment, nullptr)) {
    return std::nullopt;
  }
  Parts parts;
  auto s = take(scheme);
  parts.host = take(host);
  parts.path = take(path).value_or("");
  parts.query = take(query);
  parts.fragment = take(fragment);
  if (!s) return std::nullopt;
  // GUri lower-cases the scheme; callers that compare it exactly need it as
  // written, and in strict mode it is the text's first characters.
  parts.scheme = g_ascii_strncasecmp(copy.c_str(), s->c_str(), s->size()) == 0
                     ? copy.substr(0, s->size())
                     : std::move(*s);
  return parts;
}

std::optional<std::string> unescape(std::string_view text) {
  GBytes* bytes =
      g_uri_unescape_bytes(text.data(), static_cast<gssize>(text.size()), nullptr, nullptr);
  if (!bytes) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data ? data : "", size);
  g_bytes_unref(bytes);
  return out;
}

}  // namespace ov::platform::url
