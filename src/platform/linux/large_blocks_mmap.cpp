// Large blocks mapped anonymously, with the last block given back kept for
// the next taker.
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <mutex>

#include "platform/arena.h"
#include "platform/no_destructor.h"
#include "platform/service.h"

namespace ov::platform {
namespace {

constexpr std::size_t kSmallest = std::size_t{2} << 20;
// How many times the size asked a spare block may be and still be handed
// out whole: a state a little smaller than the last, across a power of
// two, keeps its warm block.
constexpr std::size_t kLargestSlack = 2;

std::size_t roundUp(std::size_t value, std::size_t step) {
  return (value + step - 1) / step * step;
}

class MappedBlocks final : public LargeBlocks {
 public:
  void* take(std::size_t& size) override {
    // Sizes go up in powers of two: the next state of an account is a
    // little larger than the last, and must still fit the block the last
    // one leaves.  Only the pages written take memory, so the rest of a
    // block costs address space alone.
    const std::size_t least = roundUp(std::max(kSmallest, size), kSmallest);
    size = std::max(kSmallest, std::bit_ceil(size));
    {
      std::lock_guard lock(mutex_);
      // The block kept from the last arena serves when it is large enough:
      // its pages are already there.  One far larger (a huge state went
      // before a small one) keeps only the part asked for: the rest, with
      // the memory the huge state wrote there, goes back to the system.
      if (spare_ && spareSize_ >= size) {
        if (spareSize_ / size > kLargestSlack) {
          ::munmap(static_cast<char*>(spare_) + size, spareSize_ - size);
          spareSize_ = size;
        }
        size = spareSize_;
        return std::exchange(spare_, nullptr);
      }
    }
    if (void* block = map(size)) return block;
    // Under a limit of address space (RLIMIT_AS) the rounded size may be
    // more than the process may map while the size itself is not.
    if (least < size) {
      size = least;
      return map(size);
    }
    return nullptr;
  }

  void give(void* block, std::size_t size) override {
    std::lock_guard lock(mutex_);
    // One spare, the largest: enough for the next state of a similar size,
    // without holding more than one state's memory in reserve.
    if (spare_ && spareSize_ >= size) {
      ::munmap(block, size);
      return;
    }
    if (spare_) ::munmap(spare_, spareSize_);
    spare_ = block;
    spareSize_ = size;
  }

  void release() override {
    void* block = nullptr;
    std::size_t size = 0;
    {
      std::lock_guard lock(mutex_);
      block = std::exchange(spare_, nullptr);
      size = std::exchange(spareSize_, 0);
    }
    if (block) ::munmap(block, size);
    // Derived data of each state is many small blocks, freed while the next
    // state's were being made: the holes stay resident unless given back.
    // Each heap's lock is held while its free pages go, about 2 ms in all
    // for a file manager's heaps the first time, a tenth of that after.
    ::malloc_trim(0);
  }

 private:
  static void* map(std::size_t size) {
    // Small pages: a state is laid out in parts with room after each, and
    // huge pages would round every part up to 2 MB of memory (some 12 MB
    // for a large account).  A block taken again faults nothing either way.
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
  }

  std::mutex mutex_;
  void* spare_ = nullptr;
  std::size_t spareSize_ = 0;
};

}  // namespace

template <>
LargeBlocks& platformDefault<LargeBlocks>() {
  static NoDestructor<MappedBlocks> blocks;
  return *blocks;
}

}  // namespace ov::platform
