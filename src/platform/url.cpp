// The portable half of URLs: the strict reading and query items, on top of
// the split and escapes of the platform's URL library.
#include "platform/url.h"

namespace ov::platform::url {
namespace {

// Besides the unreserved characters: the sub-delimiters but "&", "=" and "+",
// and ":", "@", "/", "?" as a query allows them.  "&" and "=" would split an
// item, and "+" means a space to form decoders, so all three stay escaped.
constexpr std::string_view kQueryAllowed = "!$'()*,;:@/?";

bool inAlphabet(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // Unreserved, generic and sub-delimiters, and the escape sign.
  static constexpr std::string_view marks = "-._~:/?#[]@!$&'()*+,;=%";
  return c != '\0' && marks.find(c) != std::string_view::npos;
}

// GUri lets "[", "]" and a second "#" through anywhere.  RFC 3986 allows the
// brackets only around an IP-literal host (whose inside GUri does check) and
// no "#" within the fragment.
bool delimitersInPlace(std::string_view text, std::size_t schemeSize) {
  std::string_view rest = text.substr(schemeSize + 1);
  if (rest.starts_with("//")) {
    const std::size_t end = rest.find_first_of("/?#", 2);
    const std::string_view authority =
        rest.substr(2, end == std::string_view::npos ? end : end - 2);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    const std::size_t at = authority.rfind('@');
    const std::string_view userinfo =
        at == std::string_view::npos ? std::string_view() : authority.substr(0, at);
    std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (userinfo.find_first_of("[]") != std::string_view::npos) return false;
    if (host.starts_with('[')) {
      const std::size_t close = host.find(']');
      if (close == std::string_view::npos) return false;
      host.remove_prefix(close + 1);  // what follows the literal: nothing or a port
    }
    if (host.find_first_of("[]") != std::string_view::npos) return false;
  }
  if (rest.find_first_of("[]") != std::string_view::npos) return false;
  const std::size_t hash = rest.find('#');
  return hash == std::string_view::npos || rest.find('#', hash + 1) == std::string_view::npos;
}

}  // namespace

// A table of the bytes kept as they are, then one pass: file URLs are made
// for every badge of a shown folder, so this runs thousands of times a change.
std::string escape(std::string_view bytes, std::string_view allowed) {
  bool keep[256] = {};
  for (unsigned c = 'a'; c <= 'z'; ++c) keep[c] = keep[c - 32] = true;
  for (unsigned c = '0'; c <= '9'; ++c) keep[c] = true;
  for (unsigned char c : std::string_view("-._~")) keep[c] = true;
  for (unsigned char c : allowed) keep[c] = c != 0;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4 + 8);
  for (unsigned char c : bytes) {
    if (keep[c]) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<Parts> parse(std::string_view text) {
  for (const char c : text) {
    if (!inAlphabet(c)) return std::nullopt;
  }
  auto parts = split(text);
  if (!parts || !delimitersInPlace(text, parts->scheme.size())) return std::nullopt;
  return parts;
}

std::string query(const std::vector<QueryItem>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += '&';
    out += escape(items[i].name, kQueryAllowed);
    if (items[i].value) {
      out += '=';
      out += escape(*items[i].value, kQueryAllowed);
    }
  }
  return out;
}

std::optional<std::vector<QueryItem>> queryItems(std::string_view query) {
  std::vector<QueryItem> items;
  if (query.empty()) return items;
  for (;;) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    const std::size_t eq = piece.find('=');
    QueryItem item;
    auto name = unescape(piece.substr(0, eq));
    if (!name) return std::nullopt;
    item.name = std::move(*name);
    if (eq != std::string_view::npos) {
      item.value = unescape(piece.substr(eq + 1));
      if (!item.value) return std::nullopt;
    }
    items.push_back(std::move(item));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return items;
}

}  // namespace ov::platform::url
