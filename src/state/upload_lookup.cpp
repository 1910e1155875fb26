// The upload lookups: which entry of `uploads` stands for a local file.
#include <cmath>

#include "platform/files.h"
#include "platform/service.h"
#include "platform/text.h"
#include "state/shared_state.h"
#include "state/upload_index.h"

namespace ov {

using platform::FileUrl;

UploadIndex::UploadIndex(const SharedState& state)
    : slots_(state.memory()),
      earlier_(state.memory()),
      keys_(state.memory()),
      confirmed_(state.memory()),
      composed_(state.memory()) {
  const std::size_t count = state.uploads.size();
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  mask_ = size - 1;
  slots_.assign(size, Slot{});
  earlier_.assign(count, none);
  keys_.resize(count);
  // First the keys and where each goes, in order; then the table, whose
  // slots lie all over a few megabytes: the slot of an entry a little ahead
  // is fetched while this one is placed, so the waits for memory overlap.
  std::pmr::vector<std::size_t> homes(count, state.memory());
  std::string scratch;
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view key = platform::text::nfc(state.uploads[i].file, scratch);
    if (key.data() == scratch.data()) key = composed_.emplace_back(scratch);
    keys_[i] = key;
    homes[i] = home(key);
  }
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(&slots_[homes[i + kAhead]], 1);
    const std::string_view key = keys_[i];
    std::size_t at = homes[i];
    while (slots_[at].last != none && keys_[slots_[at].last] != key) at = (at + 1) & mask_;
    Slot& slot = slots_[at];
    earlier_[i] = slot.last;
    slot.last = static_cast<std::int32_t>(i);
    if (!state.uploads[i].stale.value_or(false)) slot.lastFresh = static_cast<std::int32_t>(i);
    homes[i] = at;
  }
  // Once every entry is in, each one learns whether its path is confirmed,
  // so that the badges of a whole folder cost no lookups.
  confirmed_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(&slots_[homes[i + kAhead]]);
    confirmed_[i] = slots_[homes[i]].lastFresh != none;
  }
}

std::size_t UploadIndex::home(std::string_view key) const {
  return std::hash<std::string_view>()(key) & mask_;
}

UploadIndex::Slot UploadIndex::find(std::string_view key) const {
  for (std::size_t at = home(key);; at = (at + 1) & mask_) {
    const Slot& slot = slots_[at];
    if (slot.last == none || keys_[slot.last] == key) return slot;
  }
}

namespace {

std::optional<Upload> entry(const SharedState& state, std::int32_t index) {
  if (index == UploadIndex::none) return std::nullopt;
  return state.uploads[static_cast<std::size_t>(index)];
}

}  // namespace

const Upload* SharedState::confirmedAt(std::string_view path) const {
  if (uploads.empty()) return nullptr;
  std::string scratch;
  const std::int32_t found =
      derived<UploadIndex>().find(platform::text::nfc(path, scratch)).lastFresh;
  return found == UploadIndex::none ? nullptr : &uploads[static_cast<std::size_t>(found)];
}

std::optional<Upload> SharedState::onOrvalune(const FileUrl& url) const {
  if (uploads.empty()) return std::nullopt;
  const Upload* found = confirmedAt(url.standardized().path());
  return found ? std::optional<Upload>(*found) : std::nullopt;
}

std::optional<Upload> SharedState::upload(std::string_view path) const {
  if (uploads.empty()) return std::nullopt;
  const auto& index = derived<UploadIndex>();
  std::string scratch;
  return entry(*this,
               index.find(platform::text::nfc(FileUrl::fromPath(path).path(), scratch)).last);
}

std::optional<Upload> SharedState::upload(const FileUrl& url) const {
  if (uploads.empty()) return std::nullopt;
  const auto& index = derived<UploadIndex>();
  // Only entries whose file equals the URL's path can match; walk those from
  // the last one back, examining the disk until one does.
  std::string scratch;
  for (std::int32_t i = index.find(platform::text::nfc(url.path(), scratch)).last;
       i != UploadIndex::none; i = index.earlier(i)) {
    const Upload& candidate = uploads[static_cast<std::size_t>(i)];
    if (candidate.matches(url)) return candidate;
  }
  return std::nullopt;
}

bool Upload::matches(const FileUrl& url) const {
  if (!platform::text::equivalent(url.path(), file)) return false;
  auto& files = platform::shared<platform::FileSystem>();
  auto attributes = files.attributes(files.resolvingSymlinks(FileUrl::fromPath(file).path()));
  if (!attributes) return false;
  const std::int64_t currentSize = attributes->size.value_or(-1);
  const double currentTime =
      attributes->modified ? attributes->modified->timeIntervalSince1970() : 0.0;
  // NaN fails the comparison, and so does a difference of exactly a second.
  return currentSize == size && std::fabs(currentTime - mtime) < 1.0;
}

}  // namespace ov
