// The badge set of the shown folders, worked out per state.
#include "finder/badge_set.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "state/text_hash.h"
#include "state/upload_index.h"

namespace ov {

using platform::FileUrl;

// The members' bytes, in chunks that a cleared set fills again: the next
// change's set then writes to memory that is already there.
struct BadgeSet::Texts {
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t size;
  };
  std::vector<Chunk> chunks;
  std::size_t current = 0;  // the chunk being filled
  std::size_t used = 0;     // of it

  char* allocate(std::size_t size) {
    for (; current < chunks.size(); ++current, used = 0) {
      if (chunks[current].size - used >= size) {
        char* out = chunks[current].bytes.get() + used;
        used += size;
        return out;
      }
    }
    const std::size_t last = chunks.empty() ? 0 : chunks.back().size;
    const std::size_t chunk = std::max({std::size_t{64} << 10, 2 * last, size});
    chunks.push_back({std::make_unique<char[]>(chunk), chunk});
    used = size;
    return chunks.back().bytes.get();
  }
};

BadgeSet::BadgeSet() = default;
BadgeSet::~BadgeSet() = default;
BadgeSet::BadgeSet(BadgeSet&&) noexcept = default;
BadgeSet& BadgeSet::operator=(BadgeSet&&) noexcept = default;

std::size_t BadgeSet::hash(std::string_view path) { return textHash(path); }

bool BadgeSet::contains(std::string_view path, std::size_t hash) const {
  if (slots_.empty()) return false;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (!slot.data) return false;
    if (slot.hash == hash && std::string_view(slot.data, slot.size) == path) return true;
  }
}

bool BadgeSet::insert(std::string_view path, std::size_t hash) {
  if (2 * (size_ + 1) > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  for (; slots_[at].data; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.hash == hash && std::string_view(slot.data, slot.size) == path) return false;
  }
  if (!texts_) texts_ = std::make_unique<Texts>();
  char* copy = texts_->allocate(path.size());
  path.copy(copy, path.size());
  slots_[at] = {hash, copy, path.size()};
  ++size_;
  return true;
}

void BadgeSet::clear() {
  std::fill(slots_.begin(), slots_.end(), Slot{});
  size_ = 0;
  if (texts_) texts_->current = texts_->used = 0;
}

void BadgeSet::reserve(std::size_t count) {
  std::size_t size = 64;
  while (size < 2 * count) size *= 2;
  if (size > slots_.size()) rehash(size);
}

void BadgeSet::prefetch(std::size_t hash) const {
  if (slots_.empty()) return;
  const Slot& slot = slots_[hash & (slots_.size() - 1)];
  __builtin_prefetch(&slot);
  if (slot.data) __builtin_prefetch(slot.data);
}

void BadgeSet::grow() { rehash(std::max<std::size_t>(64, 2 * slots_.size())); }

void BadgeSet::rehash(std::size_t size) {
  std::vector<Slot> old(size);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.data) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].data) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

std::unordered_set<FileUrl> BadgeSet::urls() const {
  std::unordered_set<FileUrl> out;
  forEach([&](std::string_view path, std::size_t) { out.insert(FileUrl::fromPath(path)); });
  return out;
}

void prepareBadges(const SharedState& state) {
  // The uploads by folder are part of the upload index, which badge
  // requests use too.
  state.derived<UploadIndex>();
}

BadgeChange badgeChange(const SharedState& state, const std::vector<FileUrl>& shown,
                        const BadgeSet& before, BadgeSet reuse) {
  BadgeChange change{std::move(reuse), {}, {}};
  change.next.clear();
  std::vector<std::string_view> paths;
  paths.reserve(before.size() + before.size() / 4);
  state.derived<UploadIndex>().confirmedIn(state.uploads, shown, paths);
  std::vector<std::pair<std::string_view, std::size_t>> files;
  files.reserve(paths.size());
  for (const std::string_view path : paths) files.emplace_back(path, 0);
  // The paths lie all over the state, and the old set's texts elsewhere
  // again: each is asked for some steps before it is read, so that the
  // waits for memory overlap instead of adding up.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i + kAhead < files.size()) {
      const std::string_view ahead = files[i + kAhead].first;
      __builtin_prefetch(ahead.data());
      if (ahead.size() > 64) __builtin_prefetch(ahead.data() + 64);
    }
    files[i].second = BadgeSet::hash(files[i].first);
  }
  change.next.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i + kAhead < files.size()) before.prefetch(files[i + kAhead].second);
    const auto& [path, hash] = files[i];
    // Only what differs costs a URL.
    if (change.next.insert(path, hash) && !before.contains(path, hash)) {
      change.on.push_back(FileUrl::fromPath(path));
    }
  }
  before.forEach([&](std::string_view path, std::size_t hash) {
    if (!change.next.contains(path, hash)) change.off.push_back(FileUrl::fromPath(path));
  });
  return change;
}

}  // namespace ov
