// The file system on POSIX.
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/files.h"
#include "platform/service.h"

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

class PosixFileSystem final : public FileSystem {
 public:
  std::optional<std::string> read(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::string out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
      out.reserve(static_cast<std::size_t>(st.st_size) + kReadPadding);
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return std::nullopt;
      }
      out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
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

  bool writeAtomically(const std::string& path, std::string_view bytes) override {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : dir) + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created with mode 0600
    if (fd < 0) return false;
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
      ::unlink(temp.c_str());
      return false;
    }
    // The rename is durable only once the directory itself is on disk.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
    return true;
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
  static PosixFileSystem files;
  return files;
}

}  // namespace ov::platform
