// The file system on POSIX.
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/no_destructor.h"
#include "platform/service.h"
#include "platform/uuid.h"

namespace ov::platform {
namespace {

// Parsers read a little past the end of what they are given: a buffer with
// this much room after the bytes spares them a copy.
constexpr std::size_t kReadPadding = 64;

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads the open file to its end into `out`; false on a read error and when
// it holds more than `limit` bytes.
bool readAll(int fd, std::size_t limit, std::string& out) {
  char buffer[65536];
  for (;;) {
    // One byte past the limit is enough to tell a file that is too long.
    const std::size_t room = limit - std::min(limit, out.size());
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, room + 1));
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (static_cast<std::size_t>(n) > room) return false;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// Opens a regular file for reading, or gives -1.  Looked at before it is
// opened: opening a FIFO or a device may block or act on the device.  The
// item may be swapped between the look and the open, hence no blocking, no
// terminal, no link when refused; callers look again at what was opened.
int openRegular(const std::string& path, Links links) {
  struct stat st {};
  const int found = links == Links::follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (found != 0 || !S_ISREG(st.st_mode)) return -1;
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (links == Links::refuse) flags |= O_NOFOLLOW;
  return ::open(path.c_str(), flags);
}

// Reads a file of `size` bytes into room asked for that size.  Should the
// file have grown meanwhile, the rest is read too, up to the limit, and all
// of it goes into larger room.
std::optional<std::size_t> readSized(int fd, std::size_t size, std::size_t limit,
                                     FunctionRef<char*(std::size_t)> room) {
  char* out = room(size);
  if (!out) return std::nullopt;
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out + got, size - got);
    if (n == 0) return got;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
  }
  std::string rest;
  if (!readAll(fd, limit - got, rest)) return std::nullopt;
  if (rest.empty()) return got;
  std::string whole(out, got);
  whole += rest;
  char* larger = room(whole.size());
  if (!larger) return std::nullopt;
  std::memcpy(larger, whole.data(), whole.size());
  return whole.size();
}

// Says why from errno as the failing call left it, before any clean-up can
// change it.
bool fail(std::string* why, int error) {
  if (why) *why = std::strerror(error);
  return false;
}

// The directory part of a path, with its slash; empty for a bare name.
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Writes the bytes to the new file open as `fd`, flushes them to disk and
// closes it: 0, or the errno of what failed.
int writeFlushed(int fd, std::string_view bytes) {
  int error = 0;
  if (!writeAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// Renames the written file `temp` over `path`, and makes the rename durable;
// on failure the temporary file is removed.
bool renameIntoPlace(const std::string& temp, const std::string& path, std::string* why) {
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(why, error);
  }
  // The rename is durable only once the directory itself is on disk.
  const std::string dir = directoryOf(path);
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// Writes the bytes to a file in `dir` that has no name while it is written
// and flushed, and gives it the name `temp` only then: a writer killed
// meanwhile leaves nothing behind.  Nothing when the file system cannot
// make such a file or /proc is missing; a failed write says why.
std::optional<bool> writeUnnamed(const std::string& dir, const std::string& temp,
                                 std::string_view bytes, std::string* why) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  // Linked before it is closed: the link needs the open file.
  int error = 0;
  if (!writeAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const bool named = error == 0 && ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(),
                                            AT_SYMLINK_FOLLOW) == 0;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    if (named) ::unlink(temp.c_str());
    return fail(why, error);
  }
  if (!named) return std::nullopt;
  return true;
}

FileIdentity identityOf(const struct stat& st) {
  return FileIdentity{
      static_cast<std::uint64_t>(st.st_dev),
      static_cast<std::uint64_t>(st.st_ino),
      static_cast<std::int64_t>(st.st_size),
      Date{static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int32_t>(st.st_mtim.tv_nsec)},
      Date{static_cast<std::int64_t>(st.st_ctim.tv_sec), static_cast<std::int32_t>(st.st_ctim.tv_nsec)},
  };
}

class PosixFileSystem final : public FileSystem {
 public:
  std::optional<std::string> read(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::string out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
      out.reserve(static_cast<std::size_t>(st.st_size) + kReadPadding);
    const bool complete = readAll(fd, out.max_size(), out);
    ::close(fd);
    if (!complete) return std::nullopt;
    return out;
  }

  std::optional<std::string> readRegular(const std::string& path, std::size_t limit,
                                         Links links) override {
    const int fd = openRegular(path, links);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::string out;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
                         static_cast<std::uint64_t>(st.st_size) <= limit;
    if (regular) out.reserve(static_cast<std::size_t>(st.st_size) + kReadPadding);
    const bool complete = regular && readAll(fd, limit, out);
    ::close(fd);
    if (!complete) return std::nullopt;
    return out;
  }

  std::optional<std::size_t> readRegularInto(const std::string& path, std::size_t limit,
                                             Links links, FunctionRef<char*(std::size_t)> room,
                                             std::optional<FileIdentity>* identity) override {
    const int fd = openRegular(path, links);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::size_t> read;
    // `room` may throw, and so may the copy of a file that grew.
    struct Closing {
      int fd;
      ~Closing() { ::close(fd); }
    } closing{fd};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
        static_cast<std::uint64_t>(st.st_size) <= limit) {
      read = readSized(fd, static_cast<std::size_t>(st.st_size), limit, room);
      // A write during the read shows in the times or the size after it.
      struct stat after {};
      if (read && identity && ::fstat(fd, &after) == 0 && identityOf(after) == identityOf(st)) {
        *identity = identityOf(st);
      }
    }
    return read;
  }

  std::optional<FileAttributes> attributes(const std::string& path) override {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    FileAttributes attributes;
    attributes.size = static_cast<std::int64_t>(st.st_size);
    attributes.modified = Date{static_cast<std::int64_t>(st.st_mtim.tv_sec),
                               static_cast<std::int32_t>(st.st_mtim.tv_nsec)};
    attributes.directory = S_ISDIR(st.st_mode);
    return attributes;
  }

  std::optional<FileIdentity> identity(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return identityOf(st);
  }

  std::string resolvingSymlinks(const std::string& path) override {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) return resolved;
    return path;
  }

  bool createDirectories(const std::string& path) override {
    if (path.empty()) return false;
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
      pos = path.find('/', pos + 1);
      partial = path.substr(0, pos);
      if (partial.empty() || partial == "/") continue;
      if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool writeAtomically(const std::string& path, std::string_view bytes, std::string* why) override {
    const std::string dir = directoryOf(path);
    const std::string named = dir + ".tmp-" + newUuid();
    if (auto written = writeUnnamed(dir, named, bytes, why)) {
      return *written && renameIntoPlace(named, path, why);
    }
    std::string temp = dir + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created with mode 0600
    if (fd < 0) return fail(why, errno);
    if (const int error = writeFlushed(fd, bytes); error != 0) {
      ::unlink(temp.c_str());
      return fail(why, error);
    }
    return renameIntoPlace(temp, path, why);
  }

  bool replaceUnderLock(const std::string& path, std::string_view temporary,
                        std::string_view bytes) override {
    const std::string dir = directoryOf(path);
    const std::string temp = dir + std::string(temporary);
    // What a killed writer left goes first; whatever else stands there is
    // removed, never opened or followed.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return false;
    if (auto written = writeUnnamed(dir, temp, bytes, nullptr)) {
      return *written && renameIntoPlace(temp, path, nullptr);
    }
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (writeFlushed(fd, bytes) != 0) {
      ::unlink(temp.c_str());
      return false;
    }
    return renameIntoPlace(temp, path, nullptr);
  }

  bool remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

  std::string homeDirectory() override {
    if (const char* home = ::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
  }

  std::string currentDirectory() override {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer)) return buffer;
    return "/";
  }

  // Linux has no application-group containers.
  std::optional<std::string> groupContainer(std::string_view) override { return std::nullopt; }
};

}  // namespace

template <>
FileSystem& platformDefault<FileSystem>() {
  static NoDestructor<PosixFileSystem> files;
  return *files;
}

}  // namespace ov::platform
