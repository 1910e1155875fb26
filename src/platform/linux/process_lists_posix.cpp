// Lists of several processes in one folder, kept alive by Linux's open file
// description locks.
//
// Each keeper's list is a file "<UUID>.list" on which the keeper holds a
// write lock for as long as it lives.  The kernel drops the lock when the
// last descriptor of it closes, which a process's end does however it ends,
// so a list whose lock is free belongs to no one and is removed.  The locks
// are those of the open file description (F_OFD_*), not the classic
// process-wide fcntl locks: two lists of one process are two keepers, and
// looking at another list (opening and closing it) cannot drop a lock of
// this process, as closing any descriptor of a file does to classic locks.
//
// A keeper creates, rewrites and reads lists only while it holds the write
// lock on the folder's file "lock".  So a list is never seen half written,
// a new list is locked before anyone can take it for dead, and each keeper's
// turn sees every turn before it whole.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "platform/no_destructor.h"
#include "platform/process_lists.h"
#include "platform/service.h"
#include "platform/uuid.h"

namespace ov::platform {
namespace {

constexpr std::string_view kSuffix = ".list";
constexpr const char* kLockName = "lock";
// A turn takes one atomic write of looking.json, milliseconds on a busy
// disk.  A keeper that holds the lock this long is stuck (stopped in a
// debugger, say), and the file manager's window must not wait on it.
constexpr auto kLockWait = std::chrono::seconds(1);

struct flock wholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however long the file grows
  return lock;
}

bool tryLock(int fd) {
  struct flock lock = wholeFile(F_WRLCK);
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Waits for the lock with short sleeps up to the bound.  The blocking form
// (F_OFD_SETLKW) has no bound.
bool waitForLock(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  long sleep = 1'000'000;  // ns, doubled up to 16 ms
  for (;;) {
    if (tryLock(fd)) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    const timespec pause{0, sleep};
    ::nanosleep(&pause, nullptr);
    sleep = std::min(sleep * 2, 16'000'000L);
  }
}

// Whether some open file description holds a lock on the file; nothing
// when that cannot be told.
std::optional<bool> locked(int fd) {
  struct flock lock = wholeFile(F_WRLCK);
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return std::nullopt;
  return lock.l_type != F_UNLCK;
}

bool writeAllAt(int fd, std::string_view bytes) {
  off_t at = 0;
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    at += n;
  }
  return true;
}

// A list is its entries as netstrings ("5:hello,"), so that an entry may
// hold any byte.
std::string encode(const std::vector<std::string>& entries) {
  std::string out;
  for (const auto& entry : entries) {
    out += std::to_string(entry.size());
    out += ':';
    out += entry;
    out += ',';
  }
  return out;
}

// Adds the entries of a list's bytes, as views of them; false when the bytes
// are not a whole list.
bool decode(std::string_view bytes, std::vector<std::string_view>& out) {
  const std::size_t before = out.size();
  while (!bytes.empty()) {
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), length);
    const std::size_t digits = static_cast<std::size_t>(end - bytes.data());
    // After the colon: the entry's bytes and the comma.
    const std::size_t rest = digits < bytes.size() ? bytes.size() - digits - 1 : 0;
    if (error != std::errc() || digits == 0 || digits == bytes.size() || *end != ':' ||
        length >= rest || bytes[digits + 1 + length] != ',') {
      out.resize(before);
      return false;
    }
    out.push_back(bytes.substr(digits + 1, length));
    bytes.remove_prefix(digits + 1 + length + 1);
  }
  return true;
}

// The whole of an open regular file, into room kept from the last time.
bool readAll(int fd, std::string& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto size = static_cast<std::size_t>(st.st_size);
  out.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, out.data() + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool isList(std::string_view name) {
  return name.size() > kSuffix.size() && name.ends_with(kSuffix);
}

class PosixProcessList final : public ProcessList {
 public:
  PosixProcessList(std::string folder, DIR* dir) : folder_(std::move(folder)), dir_(dir) {}

  ~PosixProcessList() override {
    withdraw();
    ::closedir(dir_);
  }

  const std::string& folder() const override { return folder_; }

  bool publish(const std::vector<std::string>& entries,
               FunctionRef<void(const std::vector<std::string_view>&)> use) override {
    // Opened for each turn, so that every keeper locks the one file that is
    // there now.  Closing it ends the turn.
    const Descriptor turn(::openat(::dirfd(dir_), kLockName,
                                   O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (turn.get() < 0 || !waitForLock(turn.get())) return false;
    if (own_ < 0 && !create()) return false;
    if (!replace(entries)) return false;
    std::vector<std::string_view> all(entries.begin(), entries.end());
    if (!readOthers(all)) return false;
    use(all);
    return true;
  }

 private:
  // Another keeper's list, kept open from one turn to the next: names are
  // never given twice, so while the name is in the folder the descriptor is
  // that list's.  A turn then costs two calls per list (is it locked, read
  // it) besides its own.
  struct Other {
    Descriptor fd;
    std::string bytes;  // as read in the last turn
    std::uint64_t seen = 0;
  };

  // A new list, locked before it can be seen by its name.  Only in a turn.
  bool create() {
    std::string name = newUuid() + std::string(kSuffix);
    const int fd = ::openat(::dirfd(dir_), name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (!tryLock(fd)) {
      ::unlinkat(::dirfd(dir_), name.c_str(), 0);
      ::close(fd);
      return false;
    }
    own_ = fd;
    ownSize_ = 0;
    name_ = std::move(name);
    return true;
  }

  // Rewritten in place, since a new file would not carry the lock.  It is
  // not flushed to disk: a list describes a running process, and none runs
  // after the system restarts.  A list that could not be written whole is
  // withdrawn, so that nobody reads it half done; the next turn makes a new
  // one.
  bool replace(const std::vector<std::string>& entries) {
    const std::string bytes = encode(entries);
    if (writeAllAt(own_, bytes) &&
        (bytes.size() >= ownSize_ || ::ftruncate(own_, static_cast<off_t>(bytes.size())) == 0)) {
      ownSize_ = bytes.size();
      return true;
    }
    withdraw();
    return false;
  }

  void withdraw() {
    if (own_ < 0) return;
    ::unlinkat(::dirfd(dir_), name_.c_str(), 0);
    ::close(own_);
    own_ = -1;
    name_.clear();
  }

  // Adds the entries of every other live list to `all`; the lists of
  // keepers that are gone are removed.  False when a live list cannot be
  // read.
  bool readOthers(std::vector<std::string_view>& all) {
    const std::uint64_t turn = ++turns_;
    ::rewinddir(dir_);
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir_);
      if (!entry) {
        if (errno != 0) return false;
        break;
      }
      const std::string_view name = entry->d_name;
      if (!isList(name) || name == name_) continue;
      auto it = others_.find(name);
      if (it == others_.end()) {
        Descriptor fd(::openat(::dirfd(dir_), entry->d_name,
                               O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (fd.get() < 0) {
          // Gone meanwhile (its keeper withdrew it), or not a file of ours.
          if (errno == ENOENT || errno == ELOOP) continue;
          return false;
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return false;
        if (!S_ISREG(st.st_mode)) continue;
        it = others_.emplace(std::string(name), Other{std::move(fd), {}, 0}).first;
      }
      it->second.seen = turn;
    }
    for (auto it = others_.begin(); it != others_.end();) {
      Other& other = it->second;
      // No longer in the folder: its keeper withdrew it, or it was removed.
      if (other.seen != turn) {
        it = others_.erase(it);
        continue;
      }
      const std::optional<bool> alive = locked(other.fd.get());
      if (!alive) return false;
      if (!*alive) {
        ::unlinkat(::dirfd(dir_), it->first.c_str(), 0);
        it = others_.erase(it);
        continue;
      }
      if (!readAll(other.fd.get(), other.bytes)) return false;
      ++it;
    }
    for (const auto& [name, other] : others_) {
      if (!decode(other.bytes, all)) return false;
    }
    return true;
  }

  std::string folder_;
  DIR* dir_;
  int own_ = -1;             // this keeper's list, locked, once the first turn made it
  std::size_t ownSize_ = 0;  // its length
  std::string name_;         // its name in the folder
  std::map<std::string, Other, std::less<>> others_;
  std::uint64_t turns_ = 0;
};

class PosixProcessLists final : public ProcessLists {
 public:
  std::unique_ptr<ProcessList> join(const std::string& folder) override {
    // Only inside a parent that exists: the container is not ours to make.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return nullptr;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixProcessList>(folder, dir);
  }
};

}  // namespace

template <>
ProcessLists& platformDefault<ProcessLists>() {
  static NoDestructor<PosixProcessLists> lists;
  return *lists;
}

}  // namespace ov::platform
