// The URL form of asks: the writer `url` and the reader `read`, which agree
// exactly on every ask.
#include <algorithm>
#include <type_traits>

#include "asks/ask.h"
#include "platform/url.h"
#include "state/ov.h"

namespace ov {
namespace {

using platform::url::QueryItem;

// The host words are lower case also where the case names are not.
constexpr std::string_view kUpload = "upload";
constexpr std::string_view kVersion = "version";
constexpr std::string_view kPick = "pick";
constexpr std::string_view kCopy = "copy";
constexpr std::string_view kNewFolder = "newfolder";
constexpr std::string_view kSignIn = "signin";

QueryItem item(std::string name, std::string value) { return {std::move(name), std::move(value)}; }

void addFiles(std::vector<QueryItem>& items, const std::vector<std::string>& files) {
  for (const std::string& file : files) items.push_back(item("f", file));
}

// The value of the first item with the name: later items never count, and a
// first item without "=" gives the empty text just as a missing one does.
std::string single(const std::vector<QueryItem>& items, std::string_view name) {
  const auto found =
      std::find_if(items.begin(), items.end(), [&](const QueryItem& i) { return i.name == name; });
  return found == items.end() ? std::string() : found->value.value_or("");
}

// Every "f" with a value, in order; an "f" without "=" is no file.
std::vector<std::string> files(const std::vector<QueryItem>& items) {
  std::vector<std::string> out;
  for (const QueryItem& i : items) {
    if (i.name == "f" && i.value) out.push_back(*i.value);
  }
  return out;
}

}  // namespace

std::string Ask::url() const {
  std::string_view host;
  std::vector<QueryItem> items;
  std::visit(
      [&](const auto& c) {
        using Case = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<Case, Upload>) {
          host = kUpload;
          items.push_back(item("to", c.folder.str()));
          addFiles(items, c.files);
        } else if constexpr (std::is_same_v<Case, Version>) {
          host = kVersion;
          items.push_back(item("f", c.file));
          items.push_back(item("song", c.song));
        } else if constexpr (std::is_same_v<Case, Pick>) {
          host = kPick;
          items.push_back(item("f", c.file));
        } else if constexpr (std::is_same_v<Case, Copy>) {
          host = kCopy;
          items.push_back(item("f", c.file));
        } else if constexpr (std::is_same_v<Case, NewFolder>) {
          host = kNewFolder;
          if (c.final) items.push_back(item("final", "1"));
          addFiles(items, c.files);
        } else {
          static_assert(std::is_same_v<Case, SignIn>);
          host = kSignIn;
        }
      },
      value);
  std::string text = std::string(OV::scheme) + "://" + std::string(host);
  if (!items.empty()) {
    text += '?';
    text += platform::url::query(items);
  }
  return text;
}

std::optional<Ask> Ask::read(std::string_view text) {
  const auto parts = platform::url::parse(text);
  if (!parts || parts->scheme != OV::scheme || !parts->host) return std::nullopt;
  const auto host = platform::url::unescape(*parts->host);
  if (!host) return std::nullopt;
  std::vector<QueryItem> items;
  if (parts->query) {
    auto decoded = platform::url::queryItems(*parts->query);
    if (!decoded) return std::nullopt;
    items = std::move(*decoded);
  }
  if (*host == kUpload) return upload(files(items), single(items, "to"));
  if (*host == kVersion) return version(single(items, "f"), single(items, "song"));
  if (*host == kPick) return pick(single(items, "f"));
  if (*host == kCopy) return copy(single(items, "f"));
  if (*host == kNewFolder) return newFolder(files(items), single(items, "final") == "1");
  if (*host == kSignIn) return signIn();
  return std::nullopt;
}

}  // namespace ov
