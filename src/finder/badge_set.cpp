// The badge set of the shown folders, worked out per state.
#include "finder/badge_set.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory_resource>
#include <span>
#include <string>
#include <unordered_map>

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

std::size_t BadgeSet::hash(std::string_view path) { return std::hash<std::string_view>()(path); }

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

namespace {

// Whether a stored path is already in standard form: absolute, with no "."
// or ".." segment, no repeated "/" and no trailing "/".  Nearly every path
// is, and for those the folder is plain text arithmetic.
bool isStandardPath(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.size() < 2 || path.back() == '/') return false;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

// The decoded path of a folder URL with its trailing "/", the form in which
// folders are grouped ("/" for the root).
std::string folderKey(const FileUrl& folder) {
  std::string path = folder.path();
  if (path != "/") path += '/';
  return path;
}

// The confirmed uploads by the folder that holds their file once
// standardised, made once per state: a change then costs the badged files
// of the shown folders, with no lookup and no URL, rather than a walk over
// every upload.  A file is listed by the decoded path of its standardised
// URL, which for a stored path in standard form is that path itself.
struct UploadsByFolder {
  // Everything lives in the state's arena, in a few blocks: a new state
  // then reuses memory that is already there.  Keys and paths view the
  // state's own texts where they can, which nearly all do; uploads come in
  // runs of one folder, so the last folder is tried before the table.
  explicit UploadsByFolder(const SharedState& state)
      : ids(state.memory()), starts(state.memory()), files(state.memory()), owned(state.memory()) {
    const auto& index = state.derived<UploadIndex>();
    // First each confirmed file with its folder's number, then the files
    // laid out folder by folder.
    std::pmr::vector<std::pair<std::uint32_t, std::string_view>> found(state.memory());
    found.reserve(state.uploads.size());
    std::pmr::vector<std::uint32_t> counts(state.memory());
    std::string_view last;
    std::uint32_t lastId = 0;
    auto idOf = [&](std::string_view folder) {
      if (counts.empty() || folder != last) {
        last = folder;
        lastId = ids.try_emplace(folder, static_cast<std::uint32_t>(ids.size())).first->second;
        if (lastId == counts.size()) counts.push_back(0);
      }
      ++counts[lastId];
      return lastId;
    };
    for (std::size_t i = 0; i < state.uploads.size(); ++i) {
      const std::string_view file = state.uploads[i].file;
      if (isStandardPath(file)) {
        // A stored path in standard form is its own canonical key, so the
        // index knows at once whether a lookup of it confirms the file.
        if (!index.confirmed(i)) continue;
        found.emplace_back(idOf(file.substr(0, file.rfind('/') + 1)), file);
      } else {
        const FileUrl url = FileUrl::fromPath(file).standardized();
        if (!state.confirmedAt(url.pathView())) continue;
        const std::string_view folder =
            owned.emplace_back(folderKey(url.deletingLastPathComponent()));
        found.emplace_back(idOf(folder), owned.emplace_back(url.decodedPath()));
      }
    }
    starts.assign(counts.size() + 1, 0);
    for (std::size_t id = 0; id < counts.size(); ++id) starts[id + 1] = starts[id] + counts[id];
    files.resize(found.size());
    std::pmr::vector<std::uint32_t> next(starts.begin(), starts.end() - 1, state.memory());
    for (const auto& [id, file] : found) files[next[id]++] = file;
  }

  // The confirmed files of a folder, given by its decoded path and "/".
  std::span<const std::string_view> of(std::string_view folder) const {
    auto it = ids.find(folder);
    if (it == ids.end()) return {};
    return {files.data() + starts[it->second], starts[it->second + 1] - starts[it->second]};
  }

  std::pmr::unordered_map<std::string_view, std::uint32_t> ids;  // folder: its number
  std::pmr::vector<std::uint32_t> starts;  // by number: where its files begin, and the end
  std::pmr::vector<std::string_view> files;
  std::pmr::deque<std::pmr::string> owned;  // texts that are not the state's own
};

}  // namespace

void prepareBadges(const SharedState& state) {
  state.derived<UploadsByFolder>();
  // Badge requests look uploads up by path, whatever folder is shown.
  state.confirmedAt("/");
}

BadgeChange badgeChange(const SharedState& state, const std::vector<FileUrl>& shown,
                        const BadgeSet& before, BadgeSet reuse) {
  BadgeChange change{std::move(reuse), {}, {}};
  change.next.clear();
  const auto& byFolder = state.derived<UploadsByFolder>();
  std::vector<std::span<const std::string_view>> lists;
  std::size_t count = 0;
  for (const FileUrl& folder : shown) {
    const auto list = byFolder.of(folderKey(folder));
    if (list.empty()) continue;
    lists.push_back(list);
    count += list.size();
  }
  // The paths lie all over the state, and the old set's texts elsewhere
  // again: each is asked for some steps before it is read, so that the
  // waits for memory overlap instead of adding up.
  constexpr std::size_t kAhead = 8;
  std::vector<std::pair<std::string_view, std::size_t>> files;
  files.reserve(count);
  for (const auto list : lists) {
    for (std::string_view path : list) files.emplace_back(path, 0);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i + kAhead < files.size()) {
      const std::string_view ahead = files[i + kAhead].first;
      __builtin_prefetch(ahead.data());
      if (ahead.size() > 64) __builtin_prefetch(ahead.data() + 64);
    }
    files[i].second = BadgeSet::hash(files[i].first);
  }
  change.next.reserve(count);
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
