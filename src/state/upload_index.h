// The index behind the upload lookups and the badges of shown folders,
// built once per state: by the reader while it reads the uploads, or from
// the uploads of a state built by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_url.h"
#include "state/record_list.h"
#include "state/records.h"

namespace ov {

struct SharedState;

/// The uploads grouped by the canonical form of their file path.  For each
/// path it knows the last entry and the last entry that is not stale; from
/// any entry it leads to the previous one of the same path.  That gives each
/// lookup the result of a scan from the end without the scan.  It also
/// knows each upload's folder by a hash, so that the badges of the shown
/// folders cost one pass over a compact array and then their own files.
///
/// An open-addressing table of entry numbers and arrays by entry, all in
/// the state's own memory: a few blocks for 200,000 uploads instead of as
/// many small ones.
class UploadIndex {
 public:
  static constexpr std::int32_t none = -1;

  struct Slot {
    std::int32_t last = none;
    std::int32_t lastFresh = none;
    std::uint32_t tag = 0;  // the low half of the path's hash
  };

  /// Adds the uploads one by one, in order, each while it is at hand: the
  /// reader of the state file calls `add` as it finishes each upload, so
  /// that no second pass reads 200,000 paths again.
  class Builder {
   public:
    /// `expected`: about how many uploads will come, to make room for them.
    Builder(std::pmr::memory_resource* memory, std::size_t expected);
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    ~Builder();

    /// What the reader of the uploads saw of a path as it read it, so that
    /// the index need not look through it again.
    struct Seen {
      bool ascii = false;  // only ASCII characters, which compose as they stand
      std::size_t lastSlash = std::string_view::npos;
      bool slashBeforeDot = false;  // a "/" right before another "/" or a "."
    };
    /// The same, worked out from the path.
    static Seen look(std::string_view path);

    /// The next upload (the first is entry 0).  Its file's text must stay
    /// where it is for as long as the index is used.
    void add(const Text& file, bool stale, const Seen& seen);

    /// The index of the uploads added.
    UploadIndex finish();

   private:
    std::unique_ptr<UploadIndex> index_;
    std::uint64_t seed_;  // of the text hash, fetched once for every upload
    std::string scratch_;
    // Uploads whose stored path is not in standard form, with that path.
    std::vector<std::pair<std::int32_t, std::string_view>> odd_;
  };

  /// The index of a state's uploads, all added in order.
  explicit UploadIndex(const SharedState& state);

  UploadIndex(UploadIndex&&) noexcept = default;
  UploadIndex& operator=(UploadIndex&&) noexcept = default;

  /// The entries for the path whose canonical form is `key`; nothing found
  /// gives a slot of `none`.
  Slot find(std::string_view key) const;

  /// The entry before `entry` with the same path, or `none`.
  std::int32_t earlier(std::int32_t entry) const {
    return entries_[static_cast<std::size_t>(entry)].earlier;
  }

  /// Adds to `out` each file in the folders at `folders` (folder URLs) that
  /// `onOrvalune` confirms, as the decoded path of its standardised URL.
  /// `uploads` are the state's.  A file may come more than once.
  void confirmedIn(const RecordList<Upload>& uploads,
                   const std::vector<platform::FileUrl>& folders,
                   std::vector<std::string_view>& out) const;

  // What the index is made of, as a snapshot lays it out again elsewhere.
  // An upload whose stored path is not in standard form ("." or ".."
  // segments, "//", a trailing "/"): worked out once all are in.
  struct Odd {
    std::uint64_t folderHash;
    std::string_view folder;  // its standardised folder's decoded path with "/"
    std::string_view path;    // the decoded path of its standardised URL
    bool confirmed;
  };

  static constexpr std::uint8_t kStale = 1;
  static constexpr std::uint8_t kOdd = 2;        // its stored path is not in standard form
  static constexpr std::uint8_t kComposed = 4;   // its key is not its stored path

  // What the index keeps of each upload, in one array: what a lookup, the
  // building of the table and the badges of a folder each read of it lies
  // together.
  struct Entry {
    std::string_view key;  // its canonical path
    std::uint32_t tag;     // its path's hash, as the slot keeps it
    std::int32_t earlier;  // the entry before it with the same path
    std::int32_t slot;     // the slot of its path
    std::uint8_t flags;    // kStale, kOdd
  };

  /// The arrays of an index laid out elsewhere, with the same meaning.
  struct Parts {
    std::span<const Slot> slots;  // a power of two of them, one at least free
    std::span<const Entry> entries;
    std::span<const std::uint32_t> folderTags;  // one per entry
    std::span<const Odd> odd;
    std::uint64_t seed = 0;  // of the text hash that placed them
  };
  Parts parts() const {
    return {slots_.span(), entries_.span(), folderTags_.span(), odd_.span(), seed_};
  }
  /// An index that views `parts`, which must outlive it, of a state whose
  /// uploads are the entries.
  static UploadIndex viewing(const Parts& parts);

 private:
  explicit UploadIndex(std::pmr::memory_resource* memory);

  std::size_t home(std::uint32_t tag) const { return tag & mask_; }
  // A copy of a text that is not the state's own (a composed path, one
  // standardised), in the state's memory, where it needs no freeing.
  std::string_view own(std::string_view text);
  // Puts an entry in the table of paths, after the entries before it.
  void place(std::size_t entry);

  std::pmr::memory_resource* memory_;
  // The hash's seed: this process's for an index it built, the builder's
  // for one that another process laid out.
  std::uint64_t seed_ = 0;
  RecordList<Slot> slots_;  // by hash; `last` is none when free
  std::size_t mask_ = 0;
  RecordList<Entry> entries_;
  // By entry: the low half of its folder's hash, apart, for one pass over
  // all of them to find the files of some folders.
  RecordList<std::uint32_t> folderTags_;
  RecordList<Odd> odd_;
  // Texts that are not the state's own, in chunks that are never grown
  // once made, so that a text stays where it was put.
  std::pmr::vector<std::pmr::vector<char>> owned_;
};

}  // namespace ov
