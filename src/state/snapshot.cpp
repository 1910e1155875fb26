/*
 * Lays a loaded state out in one block of memory and later builds a state that views such a block.
 * Sizing and writing both go through the same plan, which gives each array a byte offset and adds
 * up the text bytes; writing then constructs the records and index parts at those offsets and
 * copies their texts into a shared area at the end. Reading goes from the outside in: header,
 * section bounds, records, indexes, and only then a state is made. A failed check at any stage
 * gives a null pointer.
 */
#include "state/snapshot.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "state/shared_state.h"
#include "state/song_index.h"
#include "state/upload_index.h"

namespace ov::snapshot {
namespace {

using Entry = UploadIndex::Entry;
using Odd = UploadIndex::Odd;
using Slot = UploadIndex::Slot;
using SongSlot = SongIndex::Slot;
using SongKey = SongIndex::Key;

constexpr char kMagic[8] = {'o', 'v', 's', 'n', 'a', 'p', '0', '1'};

// Another build whose records lie otherwise (or of another compiler) makes
// blocks that this one must not read.
constexpr std::uint64_t layout() {
  std::uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](std::uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
  // A change in the order or meaning of the sections can leave every size below as it was, so such
  // a change has to alter this number for old blocks to be refused.
  mix(2);  // the format's own number
  for (const std::size_t value :
       {sizeof(Text), alignof(Text), sizeof(Song), alignof(Song), sizeof(Upload), alignof(Upload),
        sizeof(Slot), sizeof(Entry), alignof(Entry), sizeof(Odd), alignof(Odd),
        sizeof(SongSlot), sizeof(SongKey), alignof(SongKey),
        sizeof(std::optional<Text>), sizeof(std::optional<bool>),
        sizeof(std::optional<std::int64_t>), sizeof(std::optional<std::uint32_t>)}) {
    mix(value);
  }
  // The cast keeps a negative char from being sign-extended into the upper bits of the hash.
  for (const char c : std::string_view(__VERSION__)) mix(static_cast<unsigned char>(c));
  return hash;
}

// `at` is a byte offset from the start of the block, while `count` is a number of elements, not
// bytes.
struct Section {
  std::uint64_t at = 0;
  std::uint64_t count = 0;
};

// Copied as raw bytes in both directions, hence the assertion below it. The flags are bytes rather
// than bools so that a value such as 7 can be read and refused before it is turned into a bool.
struct Header {
  char magic[8];
  std::uint64_t layout;
  std::uint64_t address;  // the pointers in the block are valid there only
  std::uint64_t size;
  std::uint64_t content;  // stands for the state laid out
  std::uint64_t seed;  // of the upload index's hash
  std::uint64_t songSeed;  // of the song index's
  std::uint8_t signedIn, pro, hasFinals, hasLang;
  Section folders, finals, busy, lang, songs, uploads, slots, entries, folderTags, odd;
  Section songSlots, songKeys, songStarts, songOrder, strings;
};
static_assert(std::is_trivially_copyable_v<Header>);

// Rounds up to a multiple of a nonzero alignment: 13 with alignment 8 gives 20 / 8 * 8 = 16, and
// 16 stays 16.
std::size_t alignUp(std::size_t at, std::size_t alignment) {
  return (at + alignment - 1) / alignment * alignment;
}

// Where each part goes, worked out the same way by `size` and `write`.
struct Plan {
  Header header{};
  std::size_t end = sizeof(Header);

  // With `end` at 13, three 4-byte elements are placed at 16 and leave `end` at 28. An empty
  // section still gets an aligned offset behind the header, which is what `sectionFits` asks of it
  // when the block is read.
  template <class T>
  Section place(std::size_t count) {
    end = alignUp(end, alignof(T));
    const Section section{end, count};
    end += count * sizeof(T);
    return section;
  }
};

// A file's own text, or the same bytes as the upload's file: the index's
// key of most uploads is their file, laid out once.
bool sameBytes(std::string_view a, std::string_view b) {
  return a.data() == b.data() && a.size() == b.size();
}

std::size_t optionalSize(const std::optional<Text>& text) { return text ? text->size() : 0; }

// The sum of text bytes has to cover exactly what `write` copies, because `TextArea` does not
// check for room. A new text field therefore needs adding in both places. Entry i of the upload
// index belongs to upload i, so there may be no more entries than uploads.
Plan plan(const SharedState& state) {
  const UploadIndex::Parts index = state.derived<UploadIndex>().parts();
  std::size_t texts = 0;
  for (const Text& t : state.folders) texts += t.size();
  if (state.finals)
    for (const Text& t : *state.finals) texts += t.size();
  for (const Text& t : state.busy) texts += t.size();
  if (state.lang) texts += state.lang->size();
  for (const Song& song : state.songs) {
    texts += song.path.size() + song.name.size() + optionalSize(song.link) + optionalSize(song.sha);
  }
  for (const Upload& upload : state.uploads) {
    texts += upload.file.size() + upload.path.size() + upload.link.size();
  }
  for (std::size_t i = 0; i < index.entries.size(); ++i) {
    if (!sameBytes(index.entries[i].key, state.uploads[i].file)) texts += index.entries[i].key.size();
  }
  for (const Odd& odd : index.odd) texts += odd.folder.size() + odd.path.size();
  const SongIndex::Parts songIndex = state.derived<SongIndex>().parts();
  for (const SongKey& key : songIndex.keys) texts += key.text.size();

  // The address, the content and both seeds stay zero here; `write` fills them in. The strings
  // come last since chars need no alignment, so no padding follows the arrays for them.
  Plan p;
  Header& h = p.header;
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.layout = layout();
  h.signedIn = state.signedIn;
  h.pro = state.pro;
  h.hasFinals = state.finals.has_value();
  h.hasLang = state.lang.has_value();
  h.folders = p.place<Text>(state.folders.size());
  h.finals = p.place<Text>(state.finals ? state.finals->size() : 0);
  h.busy = p.place<Text>(state.busy.size());
  h.lang = p.place<Text>(state.lang ? 1 : 0);
  h.songs = p.place<Song>(state.songs.size());
  h.uploads = p.place<Upload>(state.uploads.size());
  h.slots = p.place<Slot>(index.slots.size());
  h.entries = p.place<Entry>(index.entries.size());
  h.folderTags = p.place<std::uint32_t>(index.folderTags.size());
  h.odd = p.place<Odd>(index.odd.size());
  h.songSlots = p.place<SongSlot>(songIndex.slots.size());
  h.songKeys = p.place<SongKey>(songIndex.keys.size());
  h.songStarts = p.place<std::uint32_t>(songIndex.starts.size());
  h.songOrder = p.place<std::uint32_t>(songIndex.order.size());
  h.strings = p.place<char>(texts);
  h.size = p.end;
  return p;
}

// Copies texts into the block's text area, in order.
class TextArea {
 public:
  explicit TextArea(char* at) : next_(at) {}
  // An empty view may have a null pointer, which memcpy must not be given even for zero bytes. The
  // result still points into the text area, so an empty text passes the bounds check on reading.
  std::string_view copy(std::string_view text) {
    if (!text.empty()) std::memcpy(next_, text.data(), text.size());
    const std::string_view copied(next_, text.size());
    next_ += text.size();
    return copied;
  }
  Text text(const Text& text) { return Text::borrowed(copy(text)); }
  std::optional<Text> text(const std::optional<Text>& t) {
    return t ? std::optional<Text>(text(*t)) : std::nullopt;
  }

 private:
  char* next_;
};

// Only works out an address. When reading, the section must have passed `sectionFits` before
// anything is read through the result.
template <class T>
T* at(char* base, const Section& section) {
  return reinterpret_cast<T*>(base + section.at);
}
template <class T>
const T* at(const char* base, const Section& section) {
  return reinterpret_cast<const T*>(base + section.at);
}

// Copies bytes as they are, so pointers among them would go on pointing outside the block. Parts
// that hold text views are therefore written element by element instead. The empty case is skipped
// because an empty span may have a null pointer.
template <class T>
void copyAll(std::span<const T> from, T* to) {
  if (!from.empty()) std::memcpy(to, from.data(), from.size_bytes());
}

// --- Checking ------------------------------------------------------------

// A byte of an object as it lies in memory, read without reading the object.
template <class T>
unsigned char byteAt(const T& object, std::size_t offset) {
  unsigned char byte;
  std::memcpy(&byte, reinterpret_cast<const unsigned char*>(&object) + offset, 1);
  return byte;
}

// Where std::optional<T> keeps whether it holds a value: right after the
// value.  Checked on this build, so that a library that keeps it elsewhere
// reads no snapshot rather than misread one.
template <class T>
bool flagAfterValue() {
  const std::optional<T> some{T{}};
  const std::optional<T> none;
  return byteAt(some, sizeof(T)) == 1 && byteAt(none, sizeof(T)) == 0;
}

// An optional's flag, 0 or 1, or 2 for neither.
template <class T>
unsigned char flagOf(const std::optional<T>& optional) {
  const unsigned char flag = byteAt(optional, sizeof(T));
  return flag <= 1 ? flag : 2;
}

// Worked out once per process, as the library's layout cannot change while it runs. `flagOf` means
// nothing unless this holds, so `read` asks it first.
bool layoutReadable() {
  static const bool readable = flagAfterValue<Text>() && flagAfterValue<bool>() &&
                               flagAfterValue<std::int64_t>() && flagAfterValue<std::uint32_t>();
  return readable;
}

// Compares addresses as integers, since ordering pointers into unrelated memory gives no
// dependable answer. The length is held against what is left of the area, so no sum can overflow:
// in an area of 50 bytes, a view at offset 40 may have 10 bytes but not 11. An empty view at the
// very end passes.
bool viewWithin(std::string_view view, std::string_view area) {
  const auto at = reinterpret_cast<std::uintptr_t>(view.data());
  const auto begin = reinterpret_cast<std::uintptr_t>(area.data());
  return at >= begin && at - begin <= area.size() && view.size() <= area.size() - (at - begin);
}

// With the flag right after the value, the value starts at the optional's own address, so the Text
// is reached from there without asking the optional. A flag of 2 fails both tests.
bool optionalTextWithin(const std::optional<Text>& text, std::string_view area) {
  const unsigned char flag = flagOf(text);
  return flag == 0 || (flag == 1 && reinterpret_cast<const Text*>(&text)->borrowsWithin(area));
}

template <class T>
bool sectionFits(const Section& section, std::size_t size) {
  if (section.at % alignof(T) != 0 || section.at < sizeof(Header) || section.at > size) return false;
  return section.count <= (size - section.at) / sizeof(T);
}

bool textsWithin(const Text* texts, std::size_t count, std::string_view area) {
  for (std::size_t i = 0; i < count; ++i)
    if (!texts[i].borrowsWithin(area)) return false;
  return true;
}

// Numbers are left unchecked because they are not used here to reach memory; only the texts and
// the flags of the optionals can make a record unreadable.
bool songsWithin(const Song* songs, std::size_t count, std::string_view area) {
  for (std::size_t i = 0; i < count; ++i) {
    const Song& song = songs[i];
    if (!song.path.borrowsWithin(area) || !song.name.borrowsWithin(area) ||
        !optionalTextWithin(song.link, area) || !optionalTextWithin(song.sha, area) ||
        flagOf(song.size) > 1 || flagOf(song.crc) > 1) {
      return false;
    }
  }
  return true;
}

bool uploadsWithin(const Upload* uploads, std::size_t count, std::string_view area) {
  for (std::size_t i = 0; i < count; ++i) {
    const Upload& upload = uploads[i];
    // `stale` takes two checks: the flag that says whether there is a value, and, if there is one,
    // the value's own byte, which must be 0 or 1 to be read as a bool.
    const unsigned char flag = flagOf(upload.stale);
    if (!upload.file.borrowsWithin(area) || !upload.path.borrowsWithin(area) ||
        !upload.link.borrowsWithin(area) || flag > 1 || (flag == 1 && byteAt(upload.stale, 0) > 1)) {
      return false;
    }
  }
  return true;
}

// What the lookups rely on to end and to stay inside the arrays: a slot
// table of a power of two with a free slot, entries in range, each one's
// earlier entry before it, so that a walk back ends.
bool indexHolds(const UploadIndex::Parts& index, std::size_t uploads, std::string_view area) {
  const auto inRange = [uploads](std::int32_t entry) {
    return entry == UploadIndex::none ||
           (entry >= 0 && static_cast<std::size_t>(entry) < uploads);
  };
  if (index.slots.empty() || !std::has_single_bit(index.slots.size())) return false;
  if (index.entries.size() != uploads || index.folderTags.size() != uploads) return false;
  bool free = false;
  for (const Slot& slot : index.slots) {
    if (!inRange(slot.last) || !inRange(slot.lastFresh)) return false;
    free = free || slot.last == UploadIndex::none;
  }
  if (!free) return false;
  // Requiring `earlier` to be less than i makes every step back go to a lower entry, which rules
  // out cycles: entry 5 may name 3 or none, but not 5 or 7. The values are tested for being
  // negative before the casts to size_t, which would turn them into huge numbers.
  for (std::size_t i = 0; i < index.entries.size(); ++i) {
    const Entry& entry = index.entries[i];
    if (!viewWithin(entry.key, area) || entry.earlier < UploadIndex::none ||
        (entry.earlier != UploadIndex::none && static_cast<std::size_t>(entry.earlier) >= i) ||
        entry.slot < 0 || static_cast<std::size_t>(entry.slot) >= index.slots.size() ||
        entry.flags > 7) {
      return false;
    }
  }
  // The offset of `confirmed` is measured on a sample object, so its byte in the block can be
  // tested before it is read as a bool.
  const Odd sample{};
  const std::size_t confirmedAt = static_cast<std::size_t>(
      reinterpret_cast<const unsigned char*>(&sample.confirmed) -
      reinterpret_cast<const unsigned char*>(&sample));
  for (const Odd& odd : index.odd) {
    if (!viewWithin(odd.folder, area) || !viewWithin(odd.path, area) ||
        byteAt(odd, confirmedAt) > 1) {
      return false;
    }
  }
  return true;
}

// What a song lookup relies on: a slot table of a power of two with a free
// slot and ids in range, keys inside the block, groups that follow one
// another to the end of the order, and songs that are there.
bool songIndexHolds(const SongIndex::Parts& index, std::size_t songs, std::string_view area) {
  if (index.slots.empty() || !std::has_single_bit(index.slots.size())) return false;
  bool free = false;
  for (const SongSlot& slot : index.slots) {
    if (slot.id != SongIndex::none && slot.id >= index.keys.size()) return false;
    free = free || slot.id == SongIndex::none;
  }
  // The size test must come before `front` and `back`: one more start than there are keys means at
  // least one element, so both calls are valid even with no keys.
  if (!free || index.starts.size() != index.keys.size() + 1 || index.starts.front() != 0 ||
      index.starts.back() != index.order.size()) {
    return false;
  }
  // Starts that begin at 0, never fall and end at the size of `order` keep every group inside it.
  // With five songs in two groups, {0, 3, 5} passes, while {0, 6, 5} is refused because 6 > 5.
  for (std::size_t g = 0; g < index.keys.size(); ++g) {
    if (!viewWithin(index.keys[g].text, area) || index.starts[g] > index.starts[g + 1]) return false;
  }
  for (const std::uint32_t song : index.order)
    if (song >= songs) return false;
  return true;
}

}  // namespace

// Goes through the whole state to add up its texts, so it costs a full pass. `read` accepts only a
// block of exactly this many bytes.
std::size_t size(const SharedState& state) { return plan(state).end; }

// Expects raw memory of at least `size(state)` bytes, aligned for the records, since the offsets
// are aligned only relative to its start. Objects are made by placement new because nothing lives
// there yet to assign to. The order of the copied texts does not matter to a reader, as each one
// carries its own pointer.
void write(const SharedState& state, std::uint64_t content, std::span<char> block) {
  Plan p = plan(state);
  Header& h = p.header;
  h.content = content;
  h.seed = state.derived<UploadIndex>().parts().seed;
  h.address = reinterpret_cast<std::uintptr_t>(block.data());
  char* base = block.data();
  TextArea texts(base + h.strings.at);
  const auto textList = [&](const std::vector<Text>& list, const Section& section) {
    Text* out = at<Text>(base, section);
    for (std::size_t i = 0; i < list.size(); ++i) new (&out[i]) Text(texts.text(list[i]));
  };
  textList(state.folders, h.folders);
  if (state.finals) textList(*state.finals, h.finals);
  textList(state.busy, h.busy);
  if (state.lang) new (at<Text>(base, h.lang)) Text(texts.text(*state.lang));
  Song* songs = at<Song>(base, h.songs);
  for (std::size_t i = 0; i < state.songs.size(); ++i) {
    const Song& song = state.songs[i];
    // Values are given by position, so they have to follow the order in which Song declares its
    // members; the same goes for Upload below.
    new (&songs[i]) Song{texts.text(song.path), texts.text(song.name), song.at,
                         texts.text(song.link), song.size,  texts.text(song.sha),
                         song.crc};
  }
  Upload* uploads = at<Upload>(base, h.uploads);
  for (std::size_t i = 0; i < state.uploads.size(); ++i) {
    const Upload& upload = state.uploads[i];
    new (&uploads[i]) Upload{texts.text(upload.file), upload.size, upload.mtime,
                             texts.text(upload.path), texts.text(upload.link), upload.at,
                             upload.stale};
  }
  const UploadIndex::Parts index = state.derived<UploadIndex>().parts();
  copyAll(index.slots, at<Slot>(base, h.slots));
  Entry* entries = at<Entry>(base, h.entries);
  // The uploads have to be laid out before this loop, because a key that shares its upload's file
  // is pointed at the block's copy of that file. Other keys get bytes of their own, as `plan`
  // counted.
  for (std::size_t i = 0; i < index.entries.size(); ++i) {
    Entry entry = index.entries[i];
    entry.key = sameBytes(entry.key, state.uploads[i].file) ? uploads[i].file.view()
                                                            : texts.copy(entry.key);
    new (&entries[i]) Entry(entry);
  }
  copyAll(index.folderTags, at<std::uint32_t>(base, h.folderTags));
  Odd* odd = at<Odd>(base, h.odd);
  for (std::size_t i = 0; i < index.odd.size(); ++i) {
    // Works on a local copy so that the remaining fields carry over unchanged and only the two
    // views are pointed into the block.
    Odd copy = index.odd[i];
    copy.folder = texts.copy(copy.folder);
    copy.path = texts.copy(copy.path);
    new (&odd[i]) Odd(copy);
  }
  const SongIndex::Parts songIndex = state.derived<SongIndex>().parts();
  // The keys keep the hashes they were given, so the seed goes with them. A process that uses
  // another seed can then still hash a looked-up text the way these slots expect.
  h.songSeed = songIndex.seed;
  copyAll(songIndex.slots, at<SongSlot>(base, h.songSlots));
  SongKey* keys = at<SongKey>(base, h.songKeys);
  for (std::size_t i = 0; i < songIndex.keys.size(); ++i) {
    new (&keys[i]) SongKey{texts.copy(songIndex.keys[i].text), songIndex.keys[i].hash};
  }
  copyAll(songIndex.starts, at<std::uint32_t>(base, h.songStarts));
  copyAll(songIndex.order, at<std::uint32_t>(base, h.songOrder));
  // Copied last because the song seed is only filled in above, after most of the block is written.
  std::memcpy(base, &h, sizeof h);
}

std::shared_ptr<const SharedState> read(std::span<const char> block, std::uint64_t content,
                                        std::shared_ptr<const void> hold) {
  // The size is checked before the header is copied out. Later steps use that local copy, so the
  // offsets that were checked are the ones used.
  if (!layoutReadable() || block.size() < sizeof(Header)) return nullptr;
  Header h;
  std::memcpy(&h, block.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.layout != layout() ||
      h.address != reinterpret_cast<std::uintptr_t>(block.data()) || h.size != block.size() ||
      h.content != content) {
    return nullptr;
  }
  const std::size_t size = block.size();
  // Besides the bounds, the flags have to agree with the counts. `hasLang` must equal the number
  // of lang texts, 0 or 1. `hasFinals` with a count of 0 is allowed and means an empty list, which
  // differs from no list; a count without the flag is refused.
  if (!sectionFits<Text>(h.folders, size) || !sectionFits<Text>(h.finals, size) ||
      !sectionFits<Text>(h.busy, size) || !sectionFits<Text>(h.lang, size) ||
      !sectionFits<Song>(h.songs, size) || !sectionFits<Upload>(h.uploads, size) ||
      !sectionFits<Slot>(h.slots, size) || !sectionFits<Entry>(h.entries, size) ||
      !sectionFits<std::uint32_t>(h.folderTags, size) || !sectionFits<Odd>(h.odd, size) ||
      !sectionFits<SongSlot>(h.songSlots, size) || !sectionFits<SongKey>(h.songKeys, size) ||
      !sectionFits<std::uint32_t>(h.songStarts, size) ||
      !sectionFits<std::uint32_t>(h.songOrder, size) ||
      !sectionFits<char>(h.strings, size) || h.lang.count > 1 || h.hasLang != h.lang.count ||
      h.signedIn > 1 || h.pro > 1 || h.hasFinals > 1 || (!h.hasFinals && h.finals.count)) {
    return nullptr;
  }
  const char* base = block.data();
  const std::string_view area(base + h.strings.at, h.strings.count);
  // These are only typed addresses inside sections that fit. The records behind them are not used
  // until the next condition has passed.
  const Text* folders = at<Text>(base, h.folders);
  const Text* finals = at<Text>(base, h.finals);
  const Text* busy = at<Text>(base, h.busy);
  const Text* lang = at<Text>(base, h.lang);
  const Song* songs = at<Song>(base, h.songs);
  const Upload* uploads = at<Upload>(base, h.uploads);
  const UploadIndex::Parts index{
      {at<Slot>(base, h.slots), h.slots.count},
      {at<Entry>(base, h.entries), h.entries.count},
      {at<std::uint32_t>(base, h.folderTags), h.folderTags.count},
      {at<Odd>(base, h.odd), h.odd.count},
      h.seed};
  const SongIndex::Parts songIndex{{at<SongSlot>(base, h.songSlots), h.songSlots.count},
                                   {at<SongKey>(base, h.songKeys), h.songKeys.count},
                                   {at<std::uint32_t>(base, h.songStarts), h.songStarts.count},
                                   {at<std::uint32_t>(base, h.songOrder), h.songOrder.count},
                                   h.songSeed};
  // The record counts are passed to the index checks because index entries and song ids are
  // positions in those arrays.
  if (!textsWithin(folders, h.folders.count, area) || !textsWithin(finals, h.finals.count, area) ||
      !textsWithin(busy, h.busy.count, area) || !textsWithin(lang, h.lang.count, area) ||
      !songsWithin(songs, h.songs.count, area) || !uploadsWithin(uploads, h.uploads.count, area) ||
      !indexHolds(index, h.uploads.count, area) ||
      !songIndexHolds(songIndex, h.songs.count, area)) {
    return nullptr;
  }
  auto state = std::make_shared<SharedState>();
  state->signedIn = h.signedIn;
  state->pro = h.pro;
  state->folders.assign(folders, folders + h.folders.count);
  if (h.hasFinals) state->finals.emplace(finals, finals + h.finals.count);
  state->busy.assign(busy, busy + h.busy.count);
  if (h.hasLang) state->lang = *lang;
  // The songs, the uploads and both indexes view the block instead of being built anew, so `hold`
  // has to be stored in the state to keep the memory mapped as long as they are used.
  state->songs = RecordList<Song>::viewing({songs, h.songs.count});
  state->uploads = RecordList<Upload>::viewing({uploads, h.uploads.count});
  state->hold(std::move(hold));
  state->provide(UploadIndex::viewing(index));
  state->provide(SongIndex::viewing(songIndex));
  return state;
}

}  // namespace ov::snapshot
