// The file system, as the core needs it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/date.h"

namespace ov::platform {

/// What the core reads of a file system item.  Like the platform's attribute
/// dictionary, a part may be missing.
struct FileAttributes {
  std::optional<std::int64_t> size;
  std::optional<Date> modified;
  bool directory = false;
};

/// File operations.  None reports why it failed: the core only needs to know
/// whether it worked.  Directories that it creates get mode 0700 and files
/// 0600, since the shared container holds a user's private paths.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// The whole content of the file, or nothing when it cannot be read.  The
  /// string has room for at least 64 more bytes, which parsers read past the
  /// end of their input.
  virtual std::optional<std::string> read(const std::string& path) = 0;

  /// The attributes of the item itself (a symbolic link is not followed), or
  /// nothing when it cannot be examined.
  virtual std::optional<FileAttributes> attributes(const std::string& path) = 0;

  /// The path with every symbolic link in it replaced by its target.  Parts
  /// that do not exist are kept as they are.
  virtual std::string resolvingSymlinks(const std::string& path) = 0;

  /// Makes the directory and any missing parents; true when it exists after.
  virtual bool createDirectories(const std::string& path) = 0;

  /// Replaces the file whole: a temporary file in the same directory is
  /// written, flushed to disk and renamed over the target, so a reader sees
  /// the old file or the new one.  On failure nothing is left behind.
  virtual bool writeAtomically(const std::string& path, std::string_view bytes) = 0;

  /// Removes the file; false when it could not (also when it did not exist).
  virtual bool remove(const std::string& path) = 0;

  /// The current user's home directory.
  virtual std::string homeDirectory() = 0;

  /// The process's current directory, against which relative paths resolve.
  virtual std::string currentDirectory() = 0;

  /// The shared container of an application group, when the platform has
  /// such containers; nothing otherwise.
  virtual std::optional<std::string> groupContainer(std::string_view group) = 0;
};

}  // namespace ov::platform
