// Shared blocks as sealed memory files.  A block is a memfd, written once
// through a mapping that is gone before it is sealed against any write or
// change of size, so that no process can change or cut it under a reader
// (a cut file would kill a reader with SIGBUS).  The group's folder in
// $XDG_RUNTIME_DIR (the user's own, on this machine only) names the newest
// block by its process and descriptor; another process opens it there
// through /proc, checks its seals and maps it at the same address.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/block_sharing.h"
#include "platform/no_destructor.h"
#include "platform/service.h"

namespace ov::platform {
namespace {

// What `newest` demands of another process's block: neither its length nor its bytes can change
// any more. `publish` adds F_SEAL_SEAL on top, which freezes the set of seals itself.
constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

// Owns the mapping and the descriptor together. The descriptor stays open for the block's whole
// life because an offer names it by number: once it is closed, other processes can no longer open
// the block through /proc.
class MappedBlock final : public SharedBlock {
 public:
  MappedBlock(int fd, char* at, std::size_t size) : fd_(fd), at_(at), size_(size) {}
  ~MappedBlock() override {
    ::munmap(at_, size_);
    ::close(fd_);
  }
  std::span<const char> bytes() const override { return {at_, size_}; }
  int fd() const { return fd_; }

 private:
  int fd_;
  char* at_;
  std::size_t size_;
};

// The lock belongs to the open file description, and `openTurn` makes a new one at each call, so
// two turns exclude each other even within one process. The kernel also drops it when the process
// dies.
class LockTurn final : public BlockSharing::Turn {
 public:
  explicit LockTurn(int fd) : fd_(fd) {}
  ~LockTurn() override { ::close(fd_); }  // closing lets the lock go

 private:
  int fd_;
};

// The group's folder, the user's own and closed to others, made when
// missing; empty when there is no such place.
std::string folderOf(const std::string& group) {
  const char* runtime = ::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  // The group's name enters the path only as 16 hex digits, so neither a slash in it nor its
  // length matters. With the 10 characters before them and the final zero, that fills 27 of the 40
  // bytes.
  std::uint64_t hash = 1469598103934665603ull;
  for (const char c : group) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char name[40];
  std::snprintf(name, sizeof name, "/orvalune-%016llx", static_cast<unsigned long long>(hash));
  std::string folder = std::string(runtime) + name;
  ::mkdir(folder.c_str(), 0700);
  // The result of mkdir is not needed, since the folder may well exist already: what stands there
  // now decides. lstat does not follow a symbolic link, so a link is refused, and so is a folder
  // of mode 0750, whose 050 survives the mask.
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0) {
    return {};
  }
  return folder;
}

struct Offer {
  long pid = 0;
  int fd = -1;
  unsigned long long device = 0, inode = 0, size = 0, address = 0;
};

std::optional<Offer> readOffer(const std::string& folder) {
  // O_NONBLOCK keeps the open from waiting should the name be a FIFO; the fstat below then admits
  // only a regular file of this user.
  const int fd = ::open((folder + "/newest").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  char text[160];
  struct stat st;
  ssize_t got = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
    got = ::read(fd, text, sizeof text - 1);
  }
  ::close(fd);
  if (got <= 0) return std::nullopt;
  text[got] = 0;
  Offer offer;
  // All six fields must parse, the address in hex as `writeOffer` prints it; a shorter or damaged
  // line counts as no offer.
  if (std::sscanf(text, "%ld %d %llu %llu %llu %llx", &offer.pid, &offer.fd, &offer.device,
                  &offer.inode, &offer.size, &offer.address) != 6 ||
      offer.pid <= 0 || offer.fd < 0 || offer.size == 0) {
    return std::nullopt;
  }
  return offer;
}

// Writes the offer beside its final name and renames it over the old one, so a reader finds either
// the old line or the new one, whole. The process id in the temporary name keeps two publishing
// processes apart.
bool writeOffer(const std::string& folder, const Offer& offer) {
  char text[160];
  const int length = std::snprintf(text, sizeof text, "%ld %d %llu %llu %llu %llx\n", offer.pid,
                                   offer.fd, offer.device, offer.inode, offer.size, offer.address);
  const std::string temporary = folder + "/.newest-" + std::to_string(::getpid());
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), (folder + "/newest").c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// Signal 0 delivers nothing and only checks the target; EPERM means the process exists but may not
// be signalled.
bool alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

class MemfdSharing final : public BlockSharing {
 public:
  // Fills the block before any offer names it, so no other process can find it half written. The
  // caller gets its block even when the offer cannot be written.
  std::shared_ptr<const SharedBlock> publish(const std::string& group, std::size_t size,
                                             FunctionRef<void(std::span<char>)> fill) override {
    const std::string folder = folderOf(group);
    if (folder.empty() || size == 0) return nullptr;
    const int fd = ::memfd_create("orvalune-state", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      ::close(fd);
      return nullptr;
    }
    void* writable = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (writable == MAP_FAILED) {
      ::close(fd);
      return nullptr;
    }
    char* at = static_cast<char*>(writable);
    fill({at, size});
    // No write may be sealed out while a writable mapping exists: the block
    // comes back read-only at the same address once sealed.
    ::munmap(writable, size);
    void* mapped = MAP_FAILED;
    if (::fcntl(fd, F_ADD_SEALS, kSeals | F_SEAL_SEAL) == 0) {
      mapped = ::mmap(at, size, PROT_READ, MAP_SHARED | MAP_FIXED_NOREPLACE, fd, 0);
    }
    // Between the two mappings another thread may have taken the range. MAP_FIXED_NOREPLACE then
    // fails instead of replacing that mapping, and a kernel that does not know the flag may pick
    // another address, hence the comparison.
    if (mapped != at) {
      if (mapped != MAP_FAILED) ::munmap(mapped, size);
      ::close(fd);
      return nullptr;
    }
    auto block = std::make_shared<MappedBlock>(fd, at, size);
    struct stat st;
    if (::fstat(fd, &st) == 0) {
      writeOffer(folder, {::getpid(), fd, static_cast<unsigned long long>(st.st_dev),
                          static_cast<unsigned long long>(st.st_ino), size,
                          static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(at))});
    }
    return block;
  }

  std::shared_ptr<const SharedBlock> newest(const std::string& group) override {
    const std::string folder = folderOf(group);
    if (folder.empty()) return nullptr;
    const auto offer = readOffer(folder);
    // A process does not map its own offer a second time: the address is still taken there while
    // its block lives.
    if (!offer || offer->pid == ::getpid()) return nullptr;
    // The descriptor may have been closed and its number given to another
    // file since: only the very memory file offered is opened, and checked
    // again once open.
    const std::string path = "/proc/" + std::to_string(offer->pid) + "/fd/" + std::to_string(offer->fd);
    const auto same = [&offer](const struct stat& st) {
      return S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_dev) == offer->device &&
             static_cast<unsigned long long>(st.st_ino) == offer->inode &&
             static_cast<unsigned long long>(st.st_size) == offer->size;
    };
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !same(st)) return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (::fstat(fd, &st) != 0 || !same(st) || seals < 0 || (seals & kSeals) != kSeals) {
      ::close(fd);
      return nullptr;
    }
    void* want = reinterpret_cast<void*>(static_cast<std::uintptr_t>(offer->address));
    void* mapped =
        ::mmap(want, offer->size, PROT_READ, MAP_SHARED | MAP_FIXED_NOREPLACE, fd, 0);
    if (mapped != want) {
      if (mapped != MAP_FAILED) ::munmap(mapped, offer->size);
      ::close(fd);
      return nullptr;
    }
    // The new descriptor and mapping keep the memory alive by themselves, even after the publisher
    // closes its block or exits.
    return std::make_shared<MappedBlock>(fd, static_cast<char*>(mapped), offer->size);
  }

  // Does not wait: null when another holds the turn, or when there is no folder to lock in.
  std::unique_ptr<Turn> takeTurn(const std::string& group) override {
    const int fd = openTurn(group);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<LockTurn>(fd);
  }

  // Polls with a shared lock, so several waiters can get through together, and gives it up at
  // once: the caller learns that the turn was free but does not hold it. A limit of zero still
  // tries once. Without a turn file there is nothing to wait for, which counts as free.
  bool awaitTurn(const std::string& group, std::chrono::milliseconds limit) override {
    const int fd = openTurn(group);
    if (fd < 0) return true;
    const auto until = std::chrono::steady_clock::now() + limit;
    bool free = false;
    while (!(free = ::flock(fd, LOCK_SH | LOCK_NB) == 0) &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(fd);
    return free;
  }

  // Also creates the folder when it is missing, through `folderOf`.
  bool possible(const std::string& group) override { return !folderOf(group).empty(); }

  // The file's existence is the whole message, so it is closed empty and a repeated call changes
  // nothing. It remains until `othersWant` in another process finds this one gone.
  void want(const std::string& group) override {
    const std::string folder = folderOf(group);
    if (folder.empty()) return;
    const std::string mark = folder + "/want-" + std::to_string(::getpid());
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
  }

  bool othersWant(const std::string& group) override {
    const std::string folder = folderOf(group);
    if (folder.empty()) return false;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    bool others = false;
    const long self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (!name.starts_with("want-")) continue;
      char* end = nullptr;
      const long pid = std::strtol(entry->d_name + 5, &end, 10);
      // Only a whole positive number counts: "want-12x" stops at the x and "want-" gives 0, and
      // both are passed over, not deleted.
      if (pid <= 0 || *end != 0 || pid == self) continue;
      if (alive(pid)) {
        others = true;
      } else {
        ::unlinkat(::dirfd(dir), entry->d_name, 0);  // its process is gone
      }
    }
    ::closedir(dir);
    return others;
  }

 private:
  static int openTurn(const std::string& group) {
    const std::string folder = folderOf(group);
    if (folder.empty()) return -1;
    return ::open((folder + "/turn").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  }
};

}  // namespace

// The one instance has no fields: what processes share lies in the group's folder and in the
// descriptors held by blocks and turns.
template <>
BlockSharing& platformDefault<BlockSharing>() {
  static NoDestructor<MemfdSharing> sharing;
  return *sharing;
}

}  // namespace ov::platform
