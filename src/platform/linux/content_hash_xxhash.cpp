#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <memory>

#include "platform/content_hash.h"

namespace ov::platform {

std::uint64_t contentHash(std::span<const char> bytes) noexcept {
  return XXH3_64bits(bytes.data(), bytes.size());
}

std::optional<std::uint64_t> fileContentHash(const std::string& path, std::size_t limit,
                                             std::optional<FileIdentity>* identity) {
  if (identity) identity->reset();
  // Non-blocking, so that a FIFO in its place cannot hold the caller.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct Closing {
    int fd;
    ~Closing() { ::close(fd); }
  } closing{fd};
  struct stat before {};
  if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) || before.st_size < 0 ||
      static_cast<std::uint64_t>(before.st_size) > limit) {
    return std::nullopt;
  }
  // Pieces that stay in the cache, rather than the whole file in fresh
  // memory that every page of it would fault in.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  const std::unique_ptr<char[]> piece(new char[kPiece]);
  const std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state(XXH3_createState(),
                                                                            XXH3_freeState);
  if (!state || XXH3_64bits_reset(state.get()) != XXH_OK) return std::nullopt;
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, piece.get(), kPiece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    if (total > limit) return std::nullopt;
    XXH3_64bits_update(state.get(), piece.get(), static_cast<std::size_t>(got));
  }
  struct stat after {};
  if (identity && ::fstat(fd, &after) == 0 && after.st_size == before.st_size &&
      static_cast<std::uint64_t>(before.st_size) == total && after.st_ino == before.st_ino &&
      after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
      after.st_mtim.tv_nsec == before.st_mtim.tv_nsec &&
      after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
      after.st_ctim.tv_nsec == before.st_ctim.tv_nsec) {
    *identity = FileIdentity{
        static_cast<std::uint64_t>(before.st_dev), static_cast<std::uint64_t>(before.st_ino),
        static_cast<std::int64_t>(before.st_size),
        Date{static_cast<std::int64_t>(before.st_mtim.tv_sec),
             static_cast<std::int32_t>(before.st_mtim.tv_nsec)},
        Date{static_cast<std::int64_t>(before.st_ctim.tv_sec),
             static_cast<std::int32_t>(before.st_ctim.tv_nsec)}};
  }
  return XXH3_64bits_digest(state.get());
}

}  // namespace ov::platform
