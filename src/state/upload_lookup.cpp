// The upload lookups: which entry of `uploads` stands for a local file.
#include <cmath>

#include "platform/files.h"
#include "platform/service.h"
#include "platform/text.h"
#include "state/shared_state.h"
#include "state/upload_index.h"

namespace ov {

using platform::FileUrl;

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
