// A state laid out as a snapshot and read back where it lies: the same
// state, and a block with anything out of place is no snapshot.
#include "state/snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "state/shared_state.h"
#include "state/state_json.h"
#include "menu/song_matching.h"
#include "state/song_index.h"
#include "state/upload_index.h"

namespace ov {
namespace {

// Every kind of record and text: optional fields set and not, an upload
// recorded twice, a stale one, a path in decomposed form, one not in
// standard form, final folders, busy files, a language, and two songs of
// one base name.
constexpr const char* kState = R"({"signedIn":true,"pro":true,
  "folders":["/A","/A/B","/Caf\u00e9"],"finals":["/A/B"],
  "songs":[{"path":"/A/x.wav","name":"x","at":3,"link":"https://l/x","size":5,"sha":"s","crc":7},
           {"path":"/A/y.wav","name":"y","at":1},
           {"path":"/A/B/x2.wav","name":"X.wav","at":5},{"path":"/z.wav","name":"z","at":2}],
  "uploads":[{"file":"/M/a.wav","size":1,"mtime":1,"path":"/A/x.wav","link":"la","at":1},
             {"file":"/M/a.wav","size":2,"mtime":2,"path":"/A/x.wav","link":"lb","at":2,"stale":true},
             {"file":"/M/Cafe\u0301.wav","size":3,"mtime":3,"path":"/A/y.wav","link":"lc","at":3},
             {"file":"/M//odd/./b.wav","size":4,"mtime":4,"path":"/A/y.wav","link":"ld","at":4,"stale":false}],
  "busy":["/M/busy.wav"],"lang":"de"})";

// What stands for the state: the hash of the text it was read from.
constexpr std::uint64_t kContent = 42;

// Decodes kState and lays it out in a block the fixture owns, so each test starts from a fresh,
// undamaged snapshot. Tests compare what read() returns with `original`, or damage the block and
// expect read() to return null.
class Snapshot : public ::testing::Test {
 protected:
  Snapshot() {
    auto decoded = decodeState(kState);
    // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(decoded);
    original = std::make_shared<const SharedState>(std::move(*decoded));
    size = snapshot::size(*original);
    // Counted in max_align_t units so that the block starts aligned for any record. The division
    // rounds down and the 1 makes up for it: with 16-byte units, 100 bytes give 6 + 1 units, or
    // 112 bytes.
    memory.resize(size / sizeof(std::max_align_t) + 1);
    // The span covers exactly `size` bytes, without the spare ones at the end of `memory`, because
    // the length of the block is itself checked on reading.
    block = {reinterpret_cast<char*>(memory.data()), size};
    snapshot::write(*original, kContent, block);
  }

  // Null when the block is refused. A state that is returned has its texts in `memory`, so it must
  // not be used after the fixture is gone.
  std::shared_ptr<const SharedState> read(std::uint64_t content = kContent) const {
    return snapshot::read(block, content, nullptr);
  }

  std::shared_ptr<const SharedState> original;
  std::size_t size = 0;
  // Owns the bytes that `block` points into; resizing it after the constructor would leave `block`
  // dangling.
  std::vector<std::max_align_t> memory;
  std::span<char> block;
};

TEST_F(Snapshot, ReadsBackAsTheSameStateWithTheSameAnswers) {
  const auto view = read();
  ASSERT_TRUE(view);
  EXPECT_EQ(encodeState(*view), encodeState(*original));
  // Every text lies in the block, none in the state it was made of.
  const auto inBlock = [&](std::string_view text) {
    // The end may equal the end of the block, since a text can be the last thing in it.
    return text.data() >= block.data() && text.data() + text.size() <= block.data() + block.size();
  };
  for (const Upload& upload : view->uploads) EXPECT_TRUE(inBlock(upload.file)) << upload.file;
  for (const Text& folder : view->folders) EXPECT_TRUE(inBlock(folder)) << folder;
  // Covers a file recorded twice, the composed and decomposed spellings of one name, the odd path
  // both as recorded and in standard form, and a file with no upload.
  for (const std::string path : {"/M/a.wav", "/M/Caf\u00e9.wav", "/M/Cafe\u0301.wav",
                                 "/M/odd/b.wav", "/M/none.wav", "/M//odd/./b.wav"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(view->upload(path), original->upload(path));
    EXPECT_EQ(view->onOrvalune(platform::FileUrl::fromPath(path)),
              original->onOrvalune(platform::FileUrl::fromPath(path)));
  }
  for (const std::string name : {"x.wav", "X take 9.mp3", "y.aiff", "z.wav", ""}) {
    EXPECT_EQ(OV::matches(name, *view), OV::matches(name, *original)) << name;
  }
  // Pins the answer itself, as the loop above would also pass if both states were wrong alike.
  // "X.wav" at 5 (song 2) comes before "x" at 3 (song 0), though they lie in different folders.
  EXPECT_EQ(OV::matches("x.wav", *view), (std::vector<std::size_t>{2, 0}));
  for (const SongIndex::Key& key : view->derived<SongIndex>().parts().keys) {
    EXPECT_TRUE(inBlock(key.text)) << key.text;
  }
  // The one final folder is "/A/B": these are the folder itself, one below it and the one above
  // it.
  for (const std::string path : {"/A/B", "/A/B/C", "/A"}) {
    EXPECT_EQ(view->isFinal(path), original->isFinal(path)) << path;
    EXPECT_EQ(view->inFinal(path), original->inFinal(path)) << path;
  }
  std::vector<std::string_view> shown, expected;
  const std::vector<platform::FileUrl> folders{platform::FileUrl::fromPath("/M/", true),
                                               platform::FileUrl::fromPath("/M/odd/", true)};
  view->derived<UploadIndex>().confirmedIn(view->uploads, folders, shown);
  original->derived<UploadIndex>().confirmedIn(original->uploads, folders, expected);
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.end()),
            std::vector<std::string>(expected.begin(), expected.end()));
}

// Overwrites `bytes` at `at` inside the block for the length of a check,
// then puts them back.
template <class T>
void overwrite(const void* at, const T& value, std::span<char> block,
               const std::function<void()>& check) {
  // The view hands out const pointers, but the bytes belong to the fixture's own non-const vector,
  // so writing to them is allowed.
  char* place = const_cast<char*>(static_cast<const char*>(at));
  // Both bounds are checked before anything is written; on a failure the function returns and
  // `check` never runs.
  ASSERT_GE(place, block.data());
  ASSERT_LE(place + sizeof(T), block.data() + block.size());
  char saved[sizeof(T)];
  std::memcpy(saved, place, sizeof(T));
  // Copied as raw bytes, so T need not be the type of the field: an integer can replace just the
  // pointer or the length inside a Text.
  std::memcpy(place, &value, sizeof(T));
  check();
  std::memcpy(place, saved, sizeof(T));
}

TEST_F(Snapshot, ABlockWithAnythingOutOfPlaceIsNoSnapshot) {
  // Used to find where each record lies. It reads from the same block, so its own contents change
  // while a case has the block spoiled.
  const auto view = read();
  ASSERT_TRUE(view);
  const UploadIndex::Parts index = view->derived<UploadIndex>().parts();
  const Upload* uploads = view->uploads.data();
  const Song* songs = view->songs.data();
  const SongIndex::Parts songIndex = view->derived<SongIndex>().parts();
  const std::uint64_t wrong = 0x5A5A5A5A5A5A5A5Aull;
  const char* outside = "outside";
  // As an integer, the address overwrites only the first bytes of a Text, its pointer, and leaves
  // its length as it was.
  const auto pointer = [](const char* at) { return reinterpret_cast<std::uintptr_t>(at); };
  struct Case {
    const char* what;
    // Does its damage, calls the function it is given while the damage is in place, and puts the
    // bytes back before it returns.
    std::function<void(const std::function<void()>&)> spoil;
  };
  const std::vector<Case> cases = {
      {"magic", [&](auto check) { overwrite(block.data(), wrong, block, check); }},
      {"layout", [&](auto check) { overwrite(block.data() + 8, wrong, block, check); }},
      {"address", [&](auto check) { overwrite(block.data() + 16, wrong, block, check); }},
      {"size", [&](auto check) { overwrite(block.data() + 24, std::uint64_t{size + 8}, block, check); }},
      {"a text outside the block",
       [&](auto check) { overwrite(&uploads[0].file, pointer(outside), block, check); }},
      {"a text in the header",
       [&](auto check) { overwrite(&uploads[1].path, pointer(block.data() + 1), block, check); }},
      {"a text running past the end",
       [&](auto check) {
         // The length lies 8 bytes into the Text; 1 << 30 claims a gigabyte, far more than the
         // block holds.
         overwrite(reinterpret_cast<const char*>(&songs[0].name) + 8, std::uint32_t{1u << 30},
                   block, check);
       }},
      {"a text that owns its bytes",
       [&](auto check) {
         overwrite(reinterpret_cast<const char*>(&uploads[2].link) + 12, std::uint32_t{1}, block,
                   check);
       }},
      {"an optional neither set nor not",
       [&](auto check) {
         // The second byte of the optional bool tells whether it is set; 2 is neither 0 nor 1.
         overwrite(reinterpret_cast<const char*>(&uploads[1].stale) + 1, std::uint8_t{2}, block,
                   check);
       }},
      {"a stale flag that is no bool",
       [&](auto check) { overwrite(&uploads[1].stale, std::uint8_t{7}, block, check); }},
      {"a song's link flag",
       [&](auto check) {
         // The flag of an optional Text follows the Text itself, hence the offset of sizeof(Text).
         overwrite(reinterpret_cast<const char*>(&songs[1].link) + sizeof(Text), std::uint8_t{9},
                   block, check);
       }},
      {"an entry its own earlier one",
       [&](auto check) {
         UploadIndex::Entry entry = index.entries[1];
         // Entry 1 now names itself as its earlier one, so following the chain would never end.
         entry.earlier = 1;
         overwrite(&index.entries[1], entry, block, check);
       }},
      {"an entry's slot past the table",
       [&](auto check) {
         UploadIndex::Entry entry = index.entries[0];
         // Slots count from 0, so the table's size is the first index that is out of range. The
         // cases below use the same smallest step too far.
         entry.slot = static_cast<std::int32_t>(index.slots.size());
         overwrite(&index.entries[0], entry, block, check);
       }},
      {"a slot past the entries",
       [&](auto check) {
         UploadIndex::Slot slot = index.slots[0];
         slot.last = static_cast<std::int32_t>(index.entries.size());
         overwrite(&index.slots[0], slot, block, check);
       }},
      {"no free slot, which no lookup would come out of",
       [&](auto check) {
         // Replaces the whole table, which overwrite() cannot do as it takes one value of fixed
         // size; so the bytes are saved and restored by hand here.
         std::vector<UploadIndex::Slot> full(index.slots.size(), UploadIndex::Slot{0, 0, 0});
         char* at = const_cast<char*>(reinterpret_cast<const char*>(index.slots.data()));
         std::vector<char> saved(at, at + index.slots.size_bytes());
         std::memcpy(at, full.data(), index.slots.size_bytes());
         check();
         std::memcpy(at, saved.data(), saved.size());
       }},
      {"an odd path's text outside",
       [&](auto check) {
         // kState records "/M//odd/./b.wav" for this; without an odd path the next line would read
         // past an empty table.
         ASSERT_FALSE(index.odd.empty());
         UploadIndex::Odd odd = index.odd[0];
         odd.path = outside;
         overwrite(&index.odd[0], odd, block, check);
       }},
      {"a song slot past the keys",
       [&](auto check) {
         // Looks for the first slot in use, as the aim is to spoil a real id. The loop has no
         // bound and relies on the index holding at least one key.
         std::size_t used = 0;
         while (songIndex.slots[used].id == SongIndex::none) ++used;
         SongIndex::Slot slot = songIndex.slots[used];
         slot.id = static_cast<std::uint32_t>(songIndex.keys.size());
         overwrite(&songIndex.slots[used], slot, block, check);
       }},
      {"a song key's text outside",
       [&](auto check) {
         SongIndex::Key key = songIndex.keys[0];
         key.text = outside;
         overwrite(&songIndex.keys[0], key, block, check);
       }},
      {"song groups past the order",
       [&](auto check) {
         // The last start marks the end of the last group, so one more makes that group reach past
         // the order.
         overwrite(&songIndex.starts.back(), std::uint32_t{songIndex.starts.back() + 1}, block,
                   check);
       }},
      {"groups out of order",
       [&](auto check) {
         // Three base names (x, y and z) make three groups, and one more start closes the last.
         ASSERT_EQ(songIndex.starts.size(), 4u);
         // Group 1 would now end before it begins: with starts 0, 2, 3, 4 the third becomes 1,
         // below the 2 before it.
         overwrite(&songIndex.starts[2], std::uint32_t{songIndex.starts[1] - 1}, block, check);
       }},
      {"a group's song that is not there",
       [&](auto check) { overwrite(&songIndex.order[0], std::uint32_t{4}, block, check); }},
  };
  for (const Case& c : cases) {
    c.spoil([&] { EXPECT_FALSE(read()) << c.what; });
    // Proves that the case put its bytes back; otherwise the next case could be refused for damage
    // left over from this one.
    ASSERT_TRUE(read()) << "after " << c.what;
  }
  // Cut short, of other bytes, or somewhere else in memory.
  EXPECT_FALSE(snapshot::read(block.first(block.size() - 8), kContent, nullptr));
  // The bytes are intact here, but they stand for content 42 and the caller asks for 43.
  EXPECT_FALSE(read(kContent + 1));
  // An exact copy is still refused, because the block holds pointers into itself that are right
  // only at the address it was written for.
  std::vector<std::max_align_t> elsewhere(memory);
  EXPECT_FALSE(snapshot::read({reinterpret_cast<const char*>(elsewhere.data()), size}, kContent, nullptr));
}

}  // namespace
}  // namespace ov
