// The file system, as the core needs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/date.h"
#include "platform/function_ref.h"

namespace ov::platform {

/// What the core reads of a file system item.  Like the platform's attribute
/// dictionary, a part may be missing.
struct FileAttributes {
  std::optional<std::int64_t> size;
  std::optional<Date> modified;
  bool directory = false;
};

/// What tells one content of a file from another without reading it: the
/// item (device and inode), its length and the times of its last write and
/// of its last change of any kind.  A rewrite in place within one tick of
/// the file system's clock keeps all of them; see `settledBefore`.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  Date modified;
  Date changed;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;

  /// Whether any change of the file after `instant` must show in its
  /// identity: its last change is older than `instant` by more than a tick
  /// of the clock that file systems stamp with.  Times in whole seconds
  /// may come of a file system that keeps no finer ones (some keep two
  /// seconds), which must then lie that much before.
  bool settledBefore(Date instant) const {
    const double margin = changed.nanoseconds == 0 ? 2.0 : 0.05;
    return secondsBetween(changed, instant) > margin;
  }
};

/// Whether a read goes through a symbolic link that the path itself names.
enum class Links { follow, refuse };

/// File operations.  The core only needs to know whether one worked; only a
/// write can say why it failed, for a program to tell its user.  Directories
/// that it creates get mode 0700 and files 0600, since the shared container
/// holds a user's private paths.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// The whole content of the file, or nothing when it cannot be read.  Any
  /// kind of file, of any length: only for files the user names.  The
  /// string has room for at least 64 more bytes, which parsers read past the
  /// end of their input; so has the string of `readRegular`.
  virtual std::optional<std::string> read(const std::string& path) = 0;

  /// The whole content of a regular file of at most `limit` bytes.  Nothing
  /// for anything else: a FIFO, a device, a folder, a longer file (also one
  /// that grows past the limit while it is read), a symbolic link when
  /// `links` refuses them, a file that cannot be read.  It never waits on
  /// opening and never holds more than the limit, so a file in a shared
  /// folder cannot stall or exhaust its reader.
  virtual std::optional<std::string> readRegular(const std::string& path, std::size_t limit,
                                                 Links links) = 0;

  /// The same, read straight into memory of the caller's: `room(size)`
  /// gives at least `size` writable bytes, once the size is known (and again,
  /// larger, should the file grow while it is read).  The number of bytes
  /// read, which then fill the last room given.  A large file is thus copied
  /// once, from the system to where it stays.  `identity`, when given, is
  /// set to the identity of the file read, taken from the open file before
  /// and after the read, and left alone when the two differ or the
  /// platform cannot tell.
  virtual std::optional<std::size_t> readRegularInto(const std::string& path, std::size_t limit,
                                                     Links links,
                                                     FunctionRef<char*(std::size_t size)> room,
                                                     std::optional<FileIdentity>* identity) {
    (void)identity;
    auto bytes = readRegular(path, limit, links);
    if (!bytes) return std::nullopt;
    char* out = room(bytes->size());
    if (!out) return std::nullopt;
    std::memcpy(out, bytes->data(), bytes->size());
    return bytes->size();
  }

  /// The attributes of the item itself (a symbolic link is not followed), or
  /// nothing when it cannot be examined.
  virtual std::optional<FileAttributes> attributes(const std::string& path) = 0;

  /// The identity of the file that the path names, symbolic links followed
  /// as a read follows them; nothing when it cannot be examined or the
  /// platform cannot tell.
  virtual std::optional<FileIdentity> identity(const std::string& path) {
    (void)path;
    return std::nullopt;
  }

  /// The path with every symbolic link in it replaced by its target.  Parts
  /// that do not exist are kept as they are.
  virtual std::string resolvingSymlinks(const std::string& path) = 0;

  /// Makes the directory and any missing parents; true when it exists after.
  virtual bool createDirectories(const std::string& path) = 0;

  /// Replaces the file whole: a temporary file in the same directory is
  /// written, flushed to disk and renamed over the target, so a reader sees
  /// the old file or the new one.  On failure nothing is left behind, and
  /// `why`, when given, says what failed in a few words ("No space left on
  /// device").
  virtual bool writeAtomically(const std::string& path, std::string_view bytes,
                               std::string* why = nullptr) = 0;

  /// The same, for a file that only the holder of a lock ever writes: the
  /// temporary file in the same directory has the one name `temporary`, so a
  /// writer killed midway leaves that file, which the next write replaces,
  /// rather than one more each time.
  virtual bool replaceUnderLock(const std::string& path, std::string_view temporary,
                                std::string_view bytes) = 0;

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
