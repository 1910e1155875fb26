#include "state/text.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

namespace ov {
namespace {

// An owned text's bytes follow this header in one allocation.  Copies share
// the block; the last one frees it.  Copies may live on different threads.
struct Block {
  std::atomic<std::uint32_t> references{1};
};

// The header sits at a fixed distance before the bytes, aligned for it.
constexpr std::size_t kHeader = alignof(std::max_align_t) > sizeof(Block)
                                    ? alignof(std::max_align_t)
                                    : sizeof(Block);

Block* blockOf(const char* data) {
  return std::launder(reinterpret_cast<Block*>(const_cast<char*>(data) - kHeader));
}

}  // namespace

Text::Text(std::string_view text) {
  if (text.empty()) return;
  // The state file is capped far below 4 GiB; a text built by hand beyond
  // that is a programming error, not input.
  if (text.size() > UINT32_MAX) std::abort();
  char* memory = static_cast<char*>(::operator new(kHeader + text.size()));
  new (memory) Block();
  std::memcpy(memory + kHeader, text.data(), text.size());
  data_ = memory + kHeader;
  size_ = static_cast<std::uint32_t>(text.size());
  owned_ = 1;
}

Text::Text(const Text& other) noexcept
    : data_(other.data_), size_(other.size_), owned_(other.owned_) {
  if (owned_) blockOf(data_)->references.fetch_add(1, std::memory_order_relaxed);
}

Text::Text(Text&& other) noexcept : data_(other.data_), size_(other.size_), owned_(other.owned_) {
  other.data_ = "";
  other.size_ = 0;
  other.owned_ = 0;
}

Text& Text::operator=(const Text& other) noexcept {
  if (this != &other) {
    Text copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void Text::releaseBlock() noexcept {
  Block* block = blockOf(data_);
  if (block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    block->~Block();
    ::operator delete(reinterpret_cast<char*>(block));
  }
}

std::ostream& operator<<(std::ostream& out, const Text& text) { return out << text.view(); }

}  // namespace ov
