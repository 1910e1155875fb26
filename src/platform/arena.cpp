#include "platform/arena.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/service.h"

namespace ov::platform {
namespace {

constexpr std::size_t kSmallestBlock = std::size_t{1} << 20;

std::size_t roundUp(std::size_t value, std::size_t step) {
  // Integer division drops the remainder, so 13 with step 8 gives 20 / 8 * 8 = 16, while 16 stays
  // 16.
  return (value + step - 1) / step * step;
}

}  // namespace

Arena::Arena(std::size_t expected) : nextBlock_(std::max(kSmallestBlock, expected)) {}

Arena::~Arena() {
  auto& blocks = shared<LargeBlocks>();
  for (const Block& block : blocks_) blocks.give(block.start, block.size);
}

std::size_t Arena::footprint() const {
  std::lock_guard lock(mutex_);
  std::size_t total = 0;
  for (const Block& block : blocks_) total += block.size;
  return total;
}

void* Arena::do_allocate(std::size_t bytes, std::size_t alignment) {
  std::lock_guard lock(mutex_);
  auto aligned = [&](char* p) {
    return reinterpret_cast<char*>(roundUp(reinterpret_cast<std::uintptr_t>(p), alignment));
  };
  if (!next_ || aligned(next_) + bytes > end_) {
    // A new block, at least twice the last, so that the blocks stay few;
    // the rest of the current one is left unused.
    const std::size_t least = roundUp(bytes + alignment, kSmallestBlock);
    std::size_t size = std::max(nextBlock_, least);
    void* start = shared<LargeBlocks>().take(size);
    // The room planned ahead may be more than the process can map (under a
    // limit of address space); what this allocation needs may still fit.
    if (!start && least < size) start = shared<LargeBlocks>().take(size = least);
    if (!start) throw std::bad_alloc();
    blocks_.push_back({static_cast<char*>(start), size});
    next_ = static_cast<char*>(start);
    end_ = next_ + size;
    nextBlock_ = size * 2;
  }
  char* out = aligned(next_);
  next_ = out + bytes;
  return out;
}

}  // namespace ov::platform
