// The upload lookups: which entry of `uploads` stands for a local file.
#include <cmath>

#include "platform/files.h"
#include "platform/service.h"
#include "platform/text.h"
#include "state/shared_state.h"
#include "state/upload_index.h"

namespace ov {

using platform::FileUrl;

UploadIndex::UploadIndex(const SharedState& state) {
  const std::size_t count = state.uploads.size();
  earlier_.resize(count, none);
  slots_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Upload& upload = state.uploads[i];
    std::string_view key = upload.file;
    std::string composed = platform::text::nfc(key);
    if (composed != key) key = composed_.emplace_back(std::move(composed));
    Slot& slot = slots_[key];
    earlier_[i] = slot.last;
    slot.last = static_cast<std::int32_t>(i);
    if (!upload.stale.value_or(false)) slot.lastFresh = static_cast<std::int32_t>(i);
  }
}

UploadIndex::Slot UploadIndex::find(std::string_view key) const {
  auto it = slots_.find(key);
  return it == slots_.end() ? Slot{} : it->second;
}

namespace {

std::optional<Upload> entry(const SharedState& state, std::int32_t index) {
  if (index == UploadIndex::none) return std::nullopt;
  return state.uploads[static_cast<std::size_t>(index)];
}

}  // namespace

const Upload* SharedState::confirmedAt(std::string_view path) const {
  if (uploads.empty()) return nullptr;
  const std::int32_t found = derived<UploadIndex>().find(platform::text::nfc(path)).lastFresh;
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
  return entry(*this, index.find(platform::text::nfc(FileUrl::fromPath(path).path())).last);
}

std::optional<Upload> SharedState::upload(const FileUrl& url) const {
  if (uploads.empty()) return std::nullopt;
  const auto& index = derived<UploadIndex>();
  // Only entries whose file equals the URL's path can match; walk those from
  // the last one back, examining the disk until one does.
  for (std::int32_t i = index.find(platform::text::nfc(url.path())).last; i != UploadIndex::none;
       i = index.earlier(i)) {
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
