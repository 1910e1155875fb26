/*
 * Builds file URLs from text or from paths and derives parents, names and extensions from them.
 * Each URL holds its text, its decoded path and a flag saying whether the text is already the
 * canonical spelling of that path. Text from `parse` is kept as given, whereas URLs made from
 * paths or from other URLs go through `canonical`, which writes the text anew. Comparison goes by
 * text, so two spellings of one location differ until both are standardized.
 */
#include "platform/file_url.h"

#include <vector>

#include "platform/files.h"
#include "platform/service.h"
#include "platform/url.h"

namespace ov::platform {
namespace {

// The characters a path keeps unescaped besides the unreserved ones: the
// sub-delimiters, ":" and "@" (RFC 3986 pchar) and the separator.
constexpr std::string_view kPathAllowed = "!$&'()*+,;=:@/";

// Removes "." and ".." segments and repeated "/" from an absolute path,
// keeping a trailing "/".  ".." at the root stays at the root.
std::string removeDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  bool folder = path.size() > 1 && path.back() == '/';
  std::size_t pos = 0;
  // Runs up to and including the end, where a trailing "/" leaves one last empty segment.
  // "/a/./b/../c/" keeps a and c and becomes "/a/c/".
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    if (next == std::string_view::npos) next = path.size();
    std::string_view segment = path.substr(pos, next - pos);
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
      // A path ending in ".." or "." names a folder, so "/a/b/.." becomes "/a/" and not "/a".
      if (next == path.size()) folder = true;
    } else if (segment == ".") {
      if (next == path.size()) folder = true;
    } else if (!segment.empty()) {
      kept.push_back(segment);
    }
    pos = next + 1;
  }
  std::string out;
  for (std::string_view segment : kept) {
    out += '/';
    out += segment;
  }
  if (out.empty() || folder) out += '/';
  return out;
}

}  // namespace

std::optional<FileUrl> FileUrl::parse(std::string_view text) {
  auto parts = url::split(text);
  if (!parts || parts->query || parts->fragment) return std::nullopt;
  std::string scheme = parts->scheme;
  // Schemes are case-insensitive; only ASCII letters are changed, whatever the locale.
  for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (scheme != "file") return std::nullopt;
  if (!parts->host || !(parts->host->empty() || *parts->host == "localhost")) return std::nullopt;
  if (parts->path.empty() || parts->path.front() != '/') return std::nullopt;
  auto path = url::unescape(parts->path);
  // A NUL, written "%00", would end the path early in system calls that take C strings.
  if (!path || path->find('\0') != std::string::npos) return std::nullopt;
  const bool standard =
      removeDotSegments(*path) == *path && text == "file://" + url::escape(*path, kPathAllowed);
  return FileUrl(std::string(text), std::move(*path), standard);
}

FileUrl FileUrl::fromPath(std::string_view path) {
  std::string absolute(path);
  if (absolute.empty() || absolute.front() != '/') {
    std::string base = shared<FileSystem>().currentDirectory();
    if (base.empty() || base.back() != '/') base += '/';
    // An empty path gives the current directory itself, as a folder. Dot segments stay in: "../x"
    // in "/home/u" gives "/home/u/../x".
    absolute = absolute.empty() ? base : base + absolute;
  }
  return canonical(std::move(absolute));
}

FileUrl FileUrl::fromPath(std::string_view path, bool directory) {
  FileUrl url = fromPath(path);
  // The root stays a folder whatever is asked, since without its "/" no path would be left.
  if (directory == url.isDirectory() || url.path_ == "/") return url;
  std::string adjusted = url.path_;
  if (directory) {
    adjusted += '/';
  } else {
    while (adjusted.size() > 1 && adjusted.back() == '/') adjusted.pop_back();
  }
  return canonical(std::move(adjusted));
}

FileUrl FileUrl::canonical(std::string path) {
  std::string text = url::escape(path, kPathAllowed);
  text.insert(0, "file://");
  // Must be worked out before `path` is moved from below. The text was just encoded canonically,
  // so only the path's segments decide.
  const bool standard = removeDotSegments(path) == path;
  return FileUrl(std::move(text), std::move(path), standard);
}

std::string FileUrl::path() const { return std::string(pathView()); }

std::string_view FileUrl::pathView() const {
  // The view points into this URL's `path_`, so it must not outlive the URL.
  std::string_view out = path_;
  while (out.size() > 1 && out.back() == '/') out.remove_suffix(1);
  return out;
}

bool FileUrl::isDirectory() const { return !path_.empty() && path_.back() == '/'; }

FileUrl FileUrl::standardized() const {
  return standard_ ? *this : canonical(removeDotSegments(path_));
}

FileUrl FileUrl::deletingLastPathComponent() const {
  // Dot segments go first, so that the part removed is a real name: "/a/b/.." is "/a/", whose
  // parent is "/".
  std::string path = removeDotSegments(path_);
  if (path == "/") return canonical(path);
  if (path.back() == '/') path.pop_back();
  // Keeps the "/" before the name, which makes the result a folder URL: "/a/b/" loses its last "/"
  // and then "b", leaving "/a/".
  path.erase(path.rfind('/') + 1);
  return canonical(std::move(path));
}

std::string FileUrl::lastPathComponent() const {
  std::string path = this->path();
  // The root has no name after its "/", and the cut below would return an empty string.
  if (path == "/") return path;
  return path.substr(path.rfind('/') + 1);
}

std::string FileUrl::pathExtension() const { return std::string(pathExtensionView()); }

std::string_view FileUrl::pathExtensionView() const {
  const std::string_view path = pathView();
  const std::string_view name = path == "/" ? path : path.substr(path.rfind('/') + 1);
  // The last point counts, so "a.tar.gz" gives "gz".
  const std::size_t dot = name.rfind('.');
  // A leading point marks a hidden name, not an extension; a trailing one
  // leaves nothing to be an extension.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  return name.substr(dot + 1);
}

}  // namespace ov::platform
