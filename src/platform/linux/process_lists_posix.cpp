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
// turn sees every turn before it whole.  It only ever tries that lock: a
// keeper stuck in its turn (stopped, or on a disk that takes seconds to
// flush) makes the others' turns busy, never makes them wait.
//
// The folder is looked up by its path at each turn: the companion may
// remove its container, or move it aside and make a new one, at any time,
// and the next turn is taken in the folder that is there now.  A keeper
// whose list is not in that folder withdraws it from where it lies and
// makes a new one there.
//
// The folder is shared only by the user's own processes.  Anything under a
// list's name that is not a regular file of the user's cannot be a keeper's
// list: it is removed, as a list whose lock is free is, and never stops a
// turn.  A folder under such a name is passed over and left alone.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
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
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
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

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool ours(const struct stat& st) { return st.st_uid == ::geteuid(); }

// Removes what lies under `name` in the folder `dir` without following a
// link: a file of any kind, or a folder with what it holds, a few levels
// deep.  Each level is opened from the one above it, never by a path, so a
// link swapped in meanwhile leads nowhere.  What cannot be removed (another
// user's folder that refuses) stays.
void removeEntry(int dir, const char* name, int depth = 0) {
  if (::unlinkat(dir, name, 0) == 0 || errno != EISDIR || depth > 8) return;
  const int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    if (DIR* inside = ::fdopendir(fd)) {
      while (const dirent* entry = ::readdir(inside)) {
        const std::string_view child = entry->d_name;
        if (child != "." && child != "..") removeEntry(fd, entry->d_name, depth + 1);
      }
      ::closedir(inside);
    } else {
      ::close(fd);
    }
  }
  ::unlinkat(dir, name, AT_REMOVEDIR);
}

// Sets aside what stands under `name` in the container in place of a
// folder of this user's (a link, a file, another user's folder), when it is
// still `found`, and removes it as far as this user may.
bool setAside(int container, const std::string& name, const struct stat& found) {
  struct stat st {};
  // Checked again just before it moves: another keeper may have put a
  // folder of the user's there meanwhile.
  if (::fstatat(container, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(st, found)) {
    return true;
  }
  const std::string aside = "." + name + "-" + newUuid();
  if (::renameat(container, name.c_str(), container, aside.c_str()) != 0) return false;
  removeEntry(container, aside.c_str());
  return true;
}

// The folder at `path` now, as a folder of this user's that no one else may
// write: made when missing, made private when others may write it, set
// aside for a new one when it is not a folder or not the user's.  Only in a
// container that exists (it is not ours to make) and is the user's own: in
// another user's (a file manager run as root with the user's home) nothing
// is made, moved or used.
Descriptor openFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return Descriptor();
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  const Descriptor container(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (container.get() < 0 || ::fstat(container.get(), &st) != 0 || !ours(st)) return Descriptor();
  for (int attempt = 0; attempt < 3; ++attempt) {
    Descriptor fd(
        ::openat(container.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
      if (errno == ENOENT) {
        if (::mkdirat(container.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
          return Descriptor();
        }
        continue;
      }
      // A link, or something else in the folder's place.
      if ((errno != ELOOP && errno != ENOTDIR) ||
          ::fstatat(container.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
          !setAside(container.get(), name, st)) {
        return Descriptor();
      }
      continue;
    }
    if (::fstat(fd.get(), &st) != 0) return Descriptor();
    if (!ours(st)) {
      if (!setAside(container.get(), name, st)) return Descriptor();
      continue;
    }
    if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) return Descriptor();
    return fd;
  }
  return Descriptor();
}

// The folder's lock file, made when missing.  Anything else under its name
// (a folder, a link, a socket, another user's file) is replaced.  Nothing,
// with `busy` set when another keeper is replacing it now.
Descriptor openLock(int dir, bool& busy) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat st {};
    // Looked at before it is opened: a FIFO or a device must not be opened.
    const bool found = ::fstatat(dir, kLockName, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found && errno != ENOENT) return Descriptor();
    if (!found || (S_ISREG(st.st_mode) && ours(st))) {
      Descriptor fd(::openat(
          dir, kLockName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600));
      if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && ours(st)) {
        return fd;
      }
      if (fd.get() < 0 && errno != ELOOP && errno != EISDIR && errno != ENXIO && errno != EACCES) {
        return Descriptor();
      }
    }
    // Keepers replace it one at a time, under a lock on the folder itself,
    // so that none removes a lock file that another has just made.
    if (::flock(dir, LOCK_EX | LOCK_NB) != 0) {
      busy = errno == EWOULDBLOCK;
      return Descriptor();
    }
    if (::fstatat(dir, kLockName, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !(S_ISREG(st.st_mode) && ours(st))) {
      removeEntry(dir, kLockName);
    }
    ::flock(dir, LOCK_UN);
  }
  return Descriptor();
}

class PosixProcessList final : public ProcessList {
 public:
  explicit PosixProcessList(std::string folder) : folder_(std::move(folder)) {}

  ~PosixProcessList() override { withdraw(); }

  const std::string& folder() const override { return folder_; }

  Turn publish(const std::vector<std::string>& entries,
               FunctionRef<void(const std::vector<std::string_view>&)> use) override {
    Descriptor dir = openFolder(folder_);
    if (dir.get() < 0) return Turn::failed;
    bool busy = false;
    // Opened for each turn, so that every keeper locks the one file that is
    // there now.  Closing it ends the turn.
    const Descriptor turn = openLock(dir.get(), busy);
    if (turn.get() < 0) return busy ? Turn::busy : Turn::failed;
    if (!tryLock(turn.get())) {
      return errno == EAGAIN || errno == EACCES || errno == EINTR ? Turn::busy : Turn::failed;
    }
    settleIn(std::move(dir));
    if (own_.get() < 0 && !create()) return Turn::failed;
    if (!replace(entries)) return Turn::failed;
    std::vector<std::string_view> all(entries.begin(), entries.end());
    if (!readOthers(all)) return Turn::failed;
    use(all);
    return Turn::done;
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

  // The turn's folder becomes the keeper's.  When it is not the one its
  // list lies in (that folder was removed or moved aside), the list is
  // withdrawn from there and made afresh here; so it is when the list is
  // gone from the folder.  Only in a turn.
  void settleIn(Descriptor dir) {
    struct stat now {};
    ::fstat(dir.get(), &now);
    if (home_.get() < 0 || !sameFile(now, homeStat_)) {
      withdraw();
      others_.clear();
    } else if (own_.get() >= 0) {
      struct stat mine {};
      struct stat named {};
      if (::fstat(own_.get(), &mine) != 0 ||
          ::fstatat(dir.get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
          !sameFile(mine, named)) {
        own_ = Descriptor();
        name_.clear();
      }
    }
    home_ = std::move(dir);
    homeStat_ = now;
  }

  // A new list, locked before it can be seen by its name.  Only in a turn.
  bool create() {
    std::string name = newUuid() + std::string(kSuffix);
    Descriptor fd(::openat(home_.get(), name.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) return false;
    if (!tryLock(fd.get())) {
      ::unlinkat(home_.get(), name.c_str(), 0);
      return false;
    }
    own_ = std::move(fd);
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
    if (writeAllAt(own_.get(), bytes) &&
        (bytes.size() >= ownSize_ ||
         ::ftruncate(own_.get(), static_cast<off_t>(bytes.size())) == 0)) {
      ownSize_ = bytes.size();
      return true;
    }
    withdraw();
    return false;
  }

  // From the folder it lies in, wherever that is now.
  void withdraw() {
    if (own_.get() < 0) return;
    ::unlinkat(home_.get(), name_.c_str(), 0);
    own_ = Descriptor();
    name_.clear();
  }

  // What lies under a list's name, opened when it may be a live keeper's
  // list.  Anything else is removed: a socket, FIFO, link or device, a file
  // of another user's (only the user's own keepers share the folder), a
  // file its owner cannot read (a keeper's list never is).  Folders are
  // passed over.
  std::optional<Descriptor> openList(const char* name) {
    struct stat st {};
    if (::fstatat(home_.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    if (!S_ISREG(st.st_mode) || !ours(st)) {
      ::unlinkat(home_.get(), name, 0);
      return std::nullopt;
    }
    Descriptor fd(
        ::openat(home_.get(), name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
      if (errno == EACCES || errno == EPERM) ::unlinkat(home_.get(), name, 0);
      return std::nullopt;
    }
    struct stat opened {};
    // Swapped since it was looked at: passed over this turn.
    if (::fstat(fd.get(), &opened) != 0 || !sameFile(opened, st) || !S_ISREG(opened.st_mode)) {
      return std::nullopt;
    }
    return fd;
  }

  // Adds the entries of every other live list to `all`; the lists of
  // keepers that are gone are removed.  A list that cannot be read, or is
  // not a whole list, is passed over.  False when the folder cannot be
  // read: then lists would be missing.
  bool readOthers(std::vector<std::string_view>& all) {
    const std::uint64_t turn = ++turns_;
    // fdopendir takes the descriptor it is given: the listing has its own.
    const int fd = ::openat(home_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!listing) {
      if (fd >= 0) ::close(fd);
      return false;
    }
    bool complete = true;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(listing);
      if (!entry) {
        complete = errno == 0;
        break;
      }
      const std::string_view name = entry->d_name;
      if (!isList(name) || name == name_) continue;
      auto it = others_.find(name);
      if (it == others_.end()) {
        auto opened = openList(entry->d_name);
        if (!opened) continue;
        it = others_.emplace(std::string(name), Other{std::move(*opened), {}, 0}).first;
      }
      it->second.seen = turn;
    }
    ::closedir(listing);
    if (!complete) return false;
    for (auto it = others_.begin(); it != others_.end();) {
      Other& other = it->second;
      // No longer in the folder: its keeper withdrew it, or it was removed.
      if (other.seen != turn) {
        it = others_.erase(it);
        continue;
      }
      const std::optional<bool> alive = locked(other.fd.get());
      if (alive && !*alive) ::unlinkat(home_.get(), it->first.c_str(), 0);
      if (!alive || !*alive || !readAll(other.fd.get(), other.bytes)) {
        it = others_.erase(it);
        continue;
      }
      ++it;
    }
    // A live list that is not whole was not written by a keeper, which
    // writes its list whole inside its turn: it is passed over.
    for (const auto& [name, other] : others_) decode(other.bytes, all);
    return true;
  }

  std::string folder_;
  Descriptor home_;          // the folder of the last turn, where the list lies
  struct stat homeStat_ {};  // which folder that is
  Descriptor own_;           // this keeper's list, locked, once a turn made it
  std::size_t ownSize_ = 0;  // its length
  std::string name_;         // its name in the folder
  std::map<std::string, Other, std::less<>> others_;
  std::uint64_t turns_ = 0;
};

class PosixProcessLists final : public ProcessLists {
 public:
  std::unique_ptr<ProcessList> join(const std::string& folder) override {
    return std::make_unique<PosixProcessList>(folder);
  }
};

}  // namespace

template <>
ProcessLists& platformDefault<ProcessLists>() {
  static NoDestructor<PosixProcessLists> lists;
  return *lists;
}

}  // namespace ov::platform
