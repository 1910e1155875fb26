// Memory for one large structure that is made once and dropped whole: a
// loaded state, its texts, its records and its indexes.
#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <vector>

namespace ov::platform {

/// Large blocks of memory from the system, for arenas.  Touching a fresh
/// page costs a fault, some 25,000 of them for the state of a large
/// account: the platform keeps the block of the state before for the next,
/// whose pages are then there already.
class LargeBlocks {
 public:
  virtual ~LargeBlocks() = default;
  /// A block of at least `size` bytes (its real size in `size`), or nullptr.
  virtual void* take(std::size_t& size) = 0;
  /// Gives a block back; it may be handed out again without new faults.
  virtual void give(void* block, std::size_t size) = 0;
  /// Lets go of what is kept for the next taker, and of the memory that the
  /// heap keeps free after the derived data of earlier states: for a process
  /// that expects no new state soon, which then holds no second state's
  /// memory idle.
  virtual void release() {}
};

/// A monotonic arena: allocations are carved from large blocks and freed
/// only all together, when the arena goes.  Thread-safe, so derived data
/// may be built in it from any thread.  Its blocks go back to the platform,
/// which keeps the last one for the next arena: loading a new state after
/// the old one went then touches memory that is already there.
class Arena final : public std::pmr::memory_resource {
 public:
  /// `expected`: about how much the arena will hold, to size its first block.
  explicit Arena(std::size_t expected = 0);
  ~Arena() override;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  /// Bytes held from the system.
  std::size_t footprint() const;

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  struct Block {
    char* start;
    std::size_t size;
  };
  mutable std::mutex mutex_;
  std::vector<Block> blocks_;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t nextBlock_;
};

}  // namespace ov::platform
