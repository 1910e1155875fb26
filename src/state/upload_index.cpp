// Building the upload index, entry by entry.
#include "state/upload_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>

#include "platform/file_url.h"
#include "platform/text.h"
#include "state/shared_state.h"

namespace ov {
namespace {

using platform::FileUrl;

// A fast hash of texts, 16 bytes a step, each step one 64 by 64 bit
// multiplication folded to 64 bits.  Seeded once per process, so that a
// state file cannot be made of paths that all land on one slot.
std::uint64_t seed() {
  static const std::uint64_t value = [] {
    static const int anchor = 0;
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return reinterpret_cast<std::uintptr_t>(&anchor) ^ (now * 0x9E3779B97F4A7C15u);
  }();
  return value;
}

constexpr std::uint64_t kOne = 0xa0761d6478bd642fu;
constexpr std::uint64_t kTwo = 0xe7037ed1a0b428dbu;

__extension__ typedef unsigned __int128 Wide;  // GCC's and Clang's, on 64-bit targets

std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

std::uint64_t load4(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// Hashes a path as its folder part (through the last "/") and then its
// name, so that the hash of the folder comes on the way.
class Hasher {
 public:
  Hasher() : state_(seed()) {}

  void absorb(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t a = 0, b = 0;
    if (n > 16) {
      for (; n > 16; p += 16, n -= 16) state_ = fold(load8(p) ^ kOne, load8(p + 8) ^ state_);
      // The last 16 bytes, overlapping what came before.
      a = load8(p + n - 16);
      b = load8(p + n - 8);
    } else if (n >= 8) {
      a = load8(p);
      b = load8(p + n - 8);
    } else if (n >= 4) {
      a = load4(p);
      b = load4(p + n - 4);
    } else if (n > 0) {
      const auto byte = [&](std::size_t i) {
        return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i]));
      };
      a = byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1);
    }
    state_ = fold(a ^ kOne ^ text.size(), b ^ state_ ^ kTwo);
  }

  std::uint64_t value() const { return fold(state_ ^ kTwo, kOne); }

 private:
  std::uint64_t state_;
};

// The place of the last "/" in `path`, and one past it; 0 when none.
std::size_t folderLength(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// Whether two texts are the same, a word at a time (the last word overlaps
// the one before it), without a call: every upload compares its folder.
bool same(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n < 8) return a == b;
  for (std::size_t i = 0; i + 8 < n; i += 8) {
    if (load8(a.data() + i) != load8(b.data() + i)) return false;
  }
  return load8(a.data() + n - 8) == load8(b.data() + n - 8);
}

std::uint64_t folderHash(std::string_view folder) {
  Hasher hasher;
  hasher.absorb(folder);
  return hasher.value();
}

std::uint64_t pathHash(std::string_view path) {
  const std::size_t split = folderLength(path);
  Hasher hasher;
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

// Placing an entry reads a slot somewhere in megabytes of them, and finding
// its folder a slot and a text elsewhere again: each entry's slots are
// fetched when it comes, its folder's text half way, and the entry is
// placed some entries later, so that the waits for memory overlap the
// reading of the entries after it instead of adding up.
struct UploadIndex::Builder::Pending {
  struct Item {
    std::int32_t entry;
    bool stale;
    std::string_view key;
    std::uint64_t hash;
    std::string_view folder;  // none for a path not in standard form
    std::uint64_t folderHash;
  };
  static constexpr std::size_t kAhead = 16;
  std::array<Item, kAhead> items;
  std::size_t first = 0;  // the oldest item
  std::size_t count = 0;
  std::string scratch;
  // Uploads whose stored path is not in standard form, with that path.
  std::vector<std::pair<std::int32_t, std::string_view>> odd;

  Item& at(std::size_t age) { return items[(first + count - 1 - age) % kAhead]; }
};

UploadIndex::UploadIndex(std::pmr::memory_resource* memory)
    : memory_(memory),
      slots_(memory),
      earlier_(memory),
      slotOf_(memory),
      keys_(memory),
      folderOf_(memory),
      folders_(memory),
      folderSlots_(memory),
      folderTexts_(memory),
      members_(memory),
      odd_(memory),
      owned_(memory) {}

UploadIndex::Builder::Builder(std::pmr::memory_resource* memory, std::size_t expected)
    : index_(new UploadIndex(memory)), pending_(std::make_unique<Pending>()) {
  UploadIndex& x = *index_;
  x.slots_.assign(tableSize(expected), Slot{});
  x.mask_ = x.slots_.size() - 1;
  x.earlier_.reserve(expected);
  x.slotOf_.reserve(expected);
  x.keys_.reserve(expected);
  x.folderOf_.reserve(expected);
  x.folderSlots_.resize(64);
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
  Pending& pending = *pending_;
  const std::string_view path = file.view();
  const auto entry = static_cast<std::int32_t>(x.earlier_.size());
  x.earlier_.push_back(none);
  x.slotOf_.push_back(0);
  x.folderOf_.push_back(none);
  // The folder, by the stored text.  A path in standard form (and without a
  // "/" before a "/" or a ".", nearly all are) ends at its last "/".
  std::size_t folder = 0;
  if (seen.lastSlash != std::string_view::npos && path.size() >= 2 && path.front() == '/' &&
      path.back() != '/') {
    folder = seen.slashBeforeDot ? standardFolderLength(path) : seen.lastSlash + 1;
  }
  if (!folder) pending.odd.emplace_back(entry, path);
  // The canonical form of the path, which lookups compare: the stored text
  // itself unless a character in it composes with the one before.
  std::string_view key = path;
  bool composed = false;
  if (!seen.ascii) {
    key = platform::text::nfc(path, pending.scratch);
    composed = key.data() != path.data();
    if (composed) key = x.owned_.emplace_back(key);
  }
  x.keys_.emplace_back(key.data(), key.size());
  // The hash of the key passes through its folder on the way, which for a
  // path that composes as it stands is the folder of the upload.
  Hasher hasher;
  const std::size_t split = !composed && folder ? folder : folderLength(key);
  hasher.absorb(key.substr(0, split));
  std::uint64_t ofFolder = 0;
  if (folder) {
    ofFolder = composed ? folderHash(path.substr(0, folder)) : hasher.value();
    __builtin_prefetch(&x.folderSlots_[ofFolder & (x.folderSlots_.size() - 1)]);
  }
  hasher.absorb(key.substr(split));
  const std::uint64_t hash = hasher.value();
  __builtin_prefetch(&x.slots_[x.home(static_cast<std::uint32_t>(hash))], 1);

  if (pending.count == Pending::kAhead) settle();
  // Field by field: a whole item made first and copied in would be read
  // back in wider pieces than it was written in, which stalls.
  ++pending.count;
  auto& item = pending.at(0);
  item.entry = entry;
  item.stale = stale;
  item.key = key;
  item.hash = hash;
  item.folder = path.substr(0, folder);
  item.folderHash = ofFolder;
  // Half way to its turn, an entry's folder slot is there: the text it
  // will be compared with is fetched.
  if (pending.count > Pending::kAhead / 2) {
    const auto& half = pending.at(Pending::kAhead / 2);
    if (!half.folder.empty()) {
      const FolderSlot& slot = x.folderSlots_[half.folderHash & (x.folderSlots_.size() - 1)];
      if (slot.id != none) __builtin_prefetch(x.folderTexts_.data() + slot.text);
    }
  }
}

void UploadIndex::Builder::settle() {
  UploadIndex& x = *index_;
  Pending& pending = *pending_;
  const Pending::Item& item = pending.items[pending.first];
  pending.first = (pending.first + 1) % Pending::kAhead;
  --pending.count;
  x.place(item.entry, item.key, item.hash, item.stale);
  if (item.folder.empty()) return;
  const std::int32_t id = x.addFolder(item.folder, item.folderHash);
  ++x.folders_[static_cast<std::size_t>(id)].count;
  x.folderOf_[static_cast<std::size_t>(item.entry)] = id;
}

void UploadIndex::place(std::int32_t entry, std::string_view key, std::uint64_t hash, bool stale) {
  if (2 * (used_ + 1) > slots_.size()) grow();
  const auto tag = static_cast<std::uint32_t>(hash);
  std::size_t at = home(tag);
  while (slots_[at].last != none &&
         !(slots_[at].tag == tag && keys_[static_cast<std::size_t>(slots_[at].last)] == key)) {
    at = (at + 1) & mask_;
  }
  Slot& slot = slots_[at];
  if (slot.last == none) {
    slot.tag = tag;
    ++used_;
  }
  earlier_[static_cast<std::size_t>(entry)] = slot.last;
  slot.last = entry;
  if (!stale) slot.lastFresh = entry;
  slotOf_[static_cast<std::size_t>(entry)] = static_cast<std::int32_t>(at);
}

void UploadIndex::grow() {
  std::pmr::vector<Slot> old(2 * slots_.size(), Slot{}, memory_);
  old.swap(slots_);
  mask_ = slots_.size() - 1;
  // The tag holds the home bits of any table this size could have.
  for (const Slot& slot : old) {
    if (slot.last == none) continue;
    std::size_t at = home(slot.tag);
    while (slots_[at].last != none) at = (at + 1) & mask_;
    slots_[at] = slot;
    for (std::int32_t e = slot.last; e != none; e = earlier_[static_cast<std::size_t>(e)]) {
      slotOf_[static_cast<std::size_t>(e)] = static_cast<std::int32_t>(at);
    }
  }
}

std::int32_t UploadIndex::folderId(const FileUrl& url) const {
  if (folders_.empty()) return none;
  const std::string folder = folderKey(url);
  const std::uint64_t hash = folderHash(folder);
  const std::size_t mask = folderSlots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const FolderSlot& slot = folderSlots_[at];
    if (slot.id == none) return none;
    if (slot.hash == hash && same({folderTexts_.data() + slot.text, slot.size}, folder)) {
      return slot.id;
    }
  }
}

std::int32_t UploadIndex::addFolder(std::string_view folder, std::uint64_t hash) {
  std::size_t mask = folderSlots_.size() - 1;
  std::size_t at = hash & mask;
  for (; folderSlots_[at].id != none; at = (at + 1) & mask) {
    const FolderSlot& slot = folderSlots_[at];
    if (slot.hash == hash && same({folderTexts_.data() + slot.text, slot.size}, folder)) {
      return slot.id;
    }
  }
  const auto id = static_cast<std::int32_t>(folders_.size());
  folders_.emplace_back();
  folderSlots_[at] = {hash, static_cast<std::uint32_t>(folderTexts_.size()),
                      static_cast<std::uint32_t>(folder.size()), id};
  folderTexts_.insert(folderTexts_.end(), folder.begin(), folder.end());
  if (2 * folders_.size() > folderSlots_.size()) {
    std::pmr::vector<FolderSlot> slots(2 * folderSlots_.size(), memory_);
    mask = slots.size() - 1;
    for (const FolderSlot& slot : folderSlots_) {
      if (slot.id == none) continue;
      std::size_t place = slot.hash & mask;
      while (slots[place].id != none) place = (place + 1) & mask;
      slots[place] = slot;
    }
    folderSlots_.swap(slots);
  }
  return id;
}

UploadIndex UploadIndex::Builder::finish() {
  UploadIndex& x = *index_;
  Pending& pending = *pending_;
  while (pending.count) settle();
  // Entries whose stored path is not in standard form take the long way,
  // now that every entry is in: their standardised URL is looked up as a
  // badge request would look it up.
  std::string scratch;
  for (const auto& [entry, file] : pending.odd) {
    const FileUrl url = FileUrl::fromPath(file).standardized();
    const bool confirmed = x.find(platform::text::nfc(url.pathView(), scratch)).lastFresh != none;
    const std::string folder = folderKey(url.deletingLastPathComponent());
    const auto id = static_cast<std::size_t>(x.addFolder(folder, folderHash(folder)));
    x.odd_.push_back({x.owned_.emplace_back(url.decodedPath()), confirmed, x.folders_[id].lastOdd});
    x.folders_[id].lastOdd = static_cast<std::int32_t>(x.odd_.size() - 1);
  }
  // The entries laid out folder by folder, in the order they came.
  std::int32_t start = 0;
  for (Folder& folder : x.folders_) {
    folder.start = start;
    start += folder.count;
  }
  x.members_.resize(static_cast<std::size_t>(start));
  std::pmr::vector<std::int32_t> next(x.memory_);
  next.reserve(x.folders_.size());
  for (const Folder& folder : x.folders_) next.push_back(folder.start);
  for (std::size_t entry = 0; entry < x.folderOf_.size(); ++entry) {
    const std::int32_t id = x.folderOf_[entry];
    if (id != none)
      x.members_[static_cast<std::size_t>(next[static_cast<std::size_t>(id)]++)] =
          static_cast<std::int32_t>(entry);
  }
  return std::move(x);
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
  const auto tag = static_cast<std::uint32_t>(pathHash(key));
  for (std::size_t at = home(tag);; at = (at + 1) & mask_) {
    const Slot& slot = slots_[at];
    if (slot.last == none) return slot;
    if (slot.tag == tag && keys_[static_cast<std::size_t>(slot.last)] == key) return slot;
  }
}

}  // namespace ov
