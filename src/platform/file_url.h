// File URLs: "file:" URLs naming local files and folders.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ov::platform {

/// A file URL, kept as its text and compared by it.  A folder URL ends with
/// "/", a file URL does not.  There is no case folding and no resolution of
/// symbolic links.
class FileUrl {
 public:
  /// Reads a "file:" URL with an empty or "localhost" host and an absolute
  /// path; nothing for any other text.  The text is kept as given.
  static std::optional<FileUrl> parse(std::string_view text);

  /// The URL of a file-system path.  A relative path is made absolute
  /// against the current directory; a trailing "/" marks a folder.
  static FileUrl fromPath(std::string_view path);

  /// The URL of a path, as a folder URL when `directory` is set.
  static FileUrl fromPath(std::string_view path, bool directory);

  const std::string& text() const { return text_; }

  /// The decoded path without a trailing "/"; the root folder is "/".
  std::string path() const;
  /// The same, as a view of the URL's own decoded path.
  std::string_view pathView() const;

  /// The decoded path as the URL has it, a folder's with its trailing "/".
  /// Two standardised URLs are equal exactly when these are.
  std::string_view decodedPath() const { return path_; }

  /// Whether the URL is in standardised form already (then `standardized`
  /// gives the same URL).
  bool isStandard() const { return standard_; }

  /// Whether the URL names a folder (its path ends with "/").
  bool isDirectory() const;

  /// The same location with "." and ".." segments and repeated "/" removed,
  /// percent-encoded the one canonical way, trailing "/" kept.  URLs from the
  /// host and URLs made from paths meet in this form.
  FileUrl standardized() const;
  /// The same, without a copy when the URL is standard already: the
  /// standardised URL is made into `made` only when it is not.
  const FileUrl& standardized(std::optional<FileUrl>& made) const {
    return standard_ ? *this : made.emplace(standardized());
  }

  /// The folder that holds this item, as a folder URL ("/" for the root).
  FileUrl deletingLastPathComponent() const;

  /// The item's name: the last path component, decoded.
  std::string lastPathComponent() const;

  /// The text after the last "." of the last component, empty when none.
  std::string pathExtension() const;
  /// The same, as a view of the URL's own decoded path.
  std::string_view pathExtensionView() const;

  friend bool operator==(const FileUrl& a, const FileUrl& b) { return a.text_ == b.text_; }
  friend auto operator<=>(const FileUrl& a, const FileUrl& b) { return a.text_ <=> b.text_; }

 private:
  FileUrl(std::string text, std::string path, bool standard)
      : text_(std::move(text)), path_(std::move(path)), standard_(standard) {}
  static FileUrl canonical(std::string path);

  std::string text_;
  std::string path_;  // decoded, with the trailing "/" of a folder
  bool standard_;     // text_ is the canonical form of path_, which has no dot segments
};

}  // namespace ov::platform

template <>
struct std::hash<ov::platform::FileUrl> {
  std::size_t operator()(const ov::platform::FileUrl& url) const noexcept {
    return std::hash<std::string>()(url.text());
  }
};
