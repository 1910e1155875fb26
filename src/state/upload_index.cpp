// Building the upload index, entry by entry.
#include "state/upload_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/file_url.h"
#include "platform/text.h"
#include "state/shared_state.h"
#include "state/text_hash.h"

namespace ov {
namespace {

using platform::FileUrl;

using Hasher = TextHasher;

// The place of the last "/" in `path`, and one past it; 0 when none.
std::size_t folderLength(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

std::uint64_t folderHash(std::string_view folder, std::uint64_t seed) {
  Hasher hasher(seed);
  hasher.absorb(folder);
  return hasher.value();
}

std::uint64_t pathHash(std::string_view path, std::uint64_t seed) {
  const std::size_t split = folderLength(path);
  Hasher hasher(seed);
  hasher.absorb(path.substr(0, split));
  hasher.absorb(path.substr(split));
  return hasher.value();
}

// The length of the folder part (through the last "/") of a stored path in
// standard form: absolute, with no "." or ".." segment, no repeated "/" and
// no trailing "/".  0 when the path is not in standard form.  Nearly every
// path is, and for those the folder is plain text arithmetic.
std::size_t standardFolderLength(std::string_view path) {
  const std::size_t size = path.size();
  if (size < 2 || path.front() != '/' || path.back() == '/') return 0;
  std::size_t last = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (path[i] != '/') continue;
    // A "/" is never the last byte here.
    const char next = path[i + 1];
    if (next == '/') return 0;
    if (next == '.') {
      const std::size_t after = i + 2;
      if (after == size || path[after] == '/') return 0;
      if (path[after] == '.' && (after + 1 == size || path[after + 1] == '/')) return 0;
    }
    last = i;
  }
  return last + 1;
}

// The decoded path of a folder URL with its trailing "/", the form in which
// folders are grouped ("/" for the root).
std::string folderKey(const FileUrl& folder) {
  std::string path = folder.path();
  if (path != "/") path += '/';
  return path;
}

std::size_t tableSize(std::size_t count) {
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  return size;
}

}  // namespace

UploadIndex::UploadIndex(std::pmr::memory_resource* memory)
    : memory_(memory),
      slots_(memory),
      entries_(memory),
      folderTags_(memory),
      odd_(memory),
      owned_(memory) {}

UploadIndex UploadIndex::viewing(const Parts& parts) {
  UploadIndex index(std::pmr::get_default_resource());
  index.slots_ = RecordList<Slot>::viewing(parts.slots);
  index.mask_ = parts.slots.size() - 1;
  index.entries_ = RecordList<Entry>::viewing(parts.entries);
  index.folderTags_ = RecordList<std::uint32_t>::viewing(parts.folderTags);
  index.odd_ = RecordList<Odd>::viewing(parts.odd);
  index.seed_ = parts.seed;
  return index;
}

std::string_view UploadIndex::own(std::string_view text) {
  if (owned_.empty() || owned_.back().capacity() - owned_.back().size() < text.size()) {
    owned_.emplace_back().reserve(std::max(std::size_t{64} << 10, text.size()));
  }
  auto& chunk = owned_.back();
  const std::size_t at = chunk.size();
  chunk.insert(chunk.end(), text.begin(), text.end());
  return {chunk.data() + at, text.size()};
}

UploadIndex::Builder::Builder(std::pmr::memory_resource* memory, std::size_t expected)
    : index_(new UploadIndex(memory)), seed_(textHashSeed()) {
  index_->seed_ = seed_;
  index_->entries_.reserve(expected);
  index_->folderTags_.reserve(expected);
}

UploadIndex::Builder::~Builder() = default;

UploadIndex::Builder::Seen UploadIndex::Builder::look(std::string_view path) {
  Seen seen;
  seen.ascii = std::all_of(path.begin(), path.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  seen.lastSlash = path.rfind('/');
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    if (path[i] == '/' && (path[i + 1] == '/' || path[i + 1] == '.')) seen.slashBeforeDot = true;
  }
  return seen;
}

void UploadIndex::Builder::add(const Text& file, bool stale, const Seen& seen) {
  UploadIndex& x = *index_;
  const std::string_view path = file.view();
  // The folder, by the stored text.  A path in standard form (and without a
  // "/" before a "/" or a ".", nearly all are) ends at its last "/"; any
  // other waits for the end, when it is standardised as a URL.
  std::size_t folder = 0;
  if (seen.lastSlash != std::string_view::npos && path.size() >= 2 && path.front() == '/' &&
      path.back() != '/') {
    folder = seen.slashBeforeDot ? standardFolderLength(path) : seen.lastSlash + 1;
  }
  if (!folder) odd_.emplace_back(static_cast<std::int32_t>(x.entries_.size()), path);
  // The canonical form of the path, which lookups compare: the stored text
  // itself unless a character in it composes with the one before.
  std::string_view key = path;
  bool composed = false;
  if (!seen.ascii) {
    key = platform::text::nfc(path, scratch_);
    composed = key.data() != path.data();
    if (composed) key = x.own(key);
  }
  // The hash of the key passes through its folder on the way, which for a
  // path that composes as it stands is the folder of the upload.
  Hasher hasher(seed_);
  const std::size_t split = !composed && folder ? folder : folderLength(key);
  hasher.absorb(key.substr(0, split));
  std::uint64_t ofFolder = 0;
  if (folder) ofFolder = composed ? folderHash(path.substr(0, folder), seed_) : hasher.value();
  hasher.absorb(key.substr(split));
  x.entries_.push_back({key, static_cast<std::uint32_t>(hasher.value()), none, 0,
                        static_cast<std::uint8_t>((stale ? kStale : 0) | (folder ? 0 : kOdd) |
                                                  (composed ? kComposed : 0))});
  // A path not in standard form is never found by its stored folder.
  x.folderTags_.push_back(folder ? static_cast<std::uint32_t>(ofFolder) : 0);
}

void UploadIndex::place(std::size_t index) {
  Entry& entry = entries_[index];
  std::size_t at = home(entry.tag);
  while (slots_[at].last != none &&
         !(slots_[at].tag == entry.tag &&
           entries_[static_cast<std::size_t>(slots_[at].last)].key == entry.key)) {
    at = (at + 1) & mask_;
  }
  Slot& slot = slots_[at];
  if (slot.last == none) slot.tag = entry.tag;
  entry.earlier = slot.last;
  entry.slot = static_cast<std::int32_t>(at);
  slot.last = static_cast<std::int32_t>(index);
  if (!(entry.flags & kStale)) slot.lastFresh = static_cast<std::int32_t>(index);
}

UploadIndex UploadIndex::Builder::finish() {
  UploadIndex& x = *index_;
  // The table of paths, made now that it is known how many there are, so
  // that it is just large enough and never grows.  Its slots lie all over
  // megabytes of it: each is fetched some entries before it is written.
  const std::size_t count = x.entries_.size();
  x.slots_.assign(tableSize(count), Slot{});
  x.mask_ = x.slots_.size() - 1;
  constexpr std::size_t kAhead = 16;
  for (std::size_t entry = 0; entry < count; ++entry) {
    if (entry + kAhead < count) {
      __builtin_prefetch(&x.slots_[x.home(x.entries_[entry + kAhead].tag)], 1);
    }
    x.place(entry);
  }
  // Whether a lookup of an entry's path confirms it is asked of its slot
  // only for the files of shown folders, a few of all, when badges are
  // worked out: not here, on the way to the first badge, for every entry.
  // Entries whose stored path is not in standard form take the long way,
  // now that every entry is in: their standardised URL is looked up as a
  // badge request would look it up.
  for (const auto& [entry, file] : odd_) {
    const FileUrl url = FileUrl::fromPath(file).standardized();
    const bool confirmed = x.find(platform::text::nfc(url.pathView(), scratch_)).lastFresh != none;
    const std::string_view folder = x.own(folderKey(url.deletingLastPathComponent()));
    x.odd_.push_back({folderHash(folder, x.seed_), folder, x.own(url.decodedPath()), confirmed});
  }
  return std::move(x);
}

void UploadIndex::confirmedIn(const RecordList<Upload>& uploads,
                              const std::vector<FileUrl>& folders,
                              std::vector<std::string_view>& out) const {
  if (folders.empty() || entries_.empty()) return;
  // The folders asked for, with the low half of their hashes in a bitmap by
  // its low 16 bits: the pass over every upload's folder tag mostly finds
  // a bit that is not set, and goes on without a branch it could mispredict.
  struct Wanted {
    std::uint32_t tag;
    std::string key;
  };
  std::vector<Wanted> wanted;
  std::vector<std::uint64_t> bits(std::size_t{1} << 10, 0);
  for (const FileUrl& folder : folders) {
    std::string key = folderKey(folder);
    const auto tag = static_cast<std::uint32_t>(folderHash(key, seed_));
    bits[(tag & 0xFFFF) >> 6] |= std::uint64_t{1} << (tag & 63);
    wanted.push_back({tag, std::move(key)});
  }
  // The entries whose folder may be one of them, with the one it may be.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> candidates;
  candidates.reserve(folderTags_.size() / 8);
  for (std::size_t entry = 0; entry < folderTags_.size(); ++entry) {
    const std::uint32_t tag = folderTags_[entry];
    if (!((bits[(tag & 0xFFFF) >> 6] >> (tag & 63)) & 1)) continue;
    for (std::size_t w = 0; w < wanted.size(); ++w) {
      if (wanted[w].tag == tag) {
        candidates.emplace_back(static_cast<std::uint32_t>(entry), static_cast<std::uint32_t>(w));
      }
    }
  }
  // Their entries and paths lie all over the state: each is asked for well
  // before it is read, the path once the entry that leads to it is there.
  // A file is in the folder when its path begins with the folder's and has
  // no "/" after that.
  constexpr std::size_t kFar = 32, kNear = 16;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i + kFar < candidates.size()) __builtin_prefetch(&entries_[candidates[i + kFar].first]);
    if (i + kNear < candidates.size()) {
      const Entry& near = entries_[candidates[i + kNear].first];
      __builtin_prefetch(near.flags & kComposed ? uploads[candidates[i + kNear].first].file.data()
                                                : near.key.data());
      __builtin_prefetch(&slots_[static_cast<std::size_t>(near.slot)]);
    }
    const auto [entry, w] = candidates[i];
    const Entry& e = entries_[entry];
    if ((e.flags & kOdd) || slots_[static_cast<std::size_t>(e.slot)].lastFresh == none) continue;
    const std::string_view path = e.flags & kComposed ? uploads[entry].file.view() : e.key;
    const std::string_view folder = wanted[w].key;
    if (path.size() > folder.size() && path.starts_with(folder) &&
        path.find('/', folder.size()) == std::string_view::npos) {
      out.push_back(path);
    }
  }
  for (const Odd& odd : odd_) {
    if (!odd.confirmed) continue;
    for (const Wanted& w : wanted) {
      if (w.key == odd.folder) out.push_back(odd.path);
    }
  }
}

namespace {

UploadIndex build(const SharedState& state) {
  UploadIndex::Builder builder(state.memory(), state.uploads.size());
  for (const Upload& upload : state.uploads) {
    builder.add(upload.file, upload.stale.value_or(false), UploadIndex::Builder::look(upload.file));
  }
  return builder.finish();
}

}  // namespace

UploadIndex::UploadIndex(const SharedState& state) : UploadIndex(build(state)) {}

UploadIndex::Slot UploadIndex::find(std::string_view key) const {
  const auto tag = static_cast<std::uint32_t>(pathHash(key, seed_));
  for (std::size_t at = home(tag);; at = (at + 1) & mask_) {
    const Slot& slot = slots_[at];
    if (slot.last == none) return slot;
    if (slot.tag == tag && entries_[static_cast<std::size_t>(slot.last)].key == key) return slot;
  }
}

}  // namespace ov
