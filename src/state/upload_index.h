// The index behind the upload lookups and the badges of a folder, built
// once per state: by the reader while it reads the uploads, or from the
// uploads of a state built by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/records.h"

namespace ov {

struct SharedState;

/// The uploads grouped by the canonical form of their file path.  For each
/// path it knows the last entry and the last entry that is not stale; from
/// any entry it leads to the previous one of the same path.  That gives each
/// lookup the result of a scan from the end without the scan.  It also
/// groups the uploads by the folder that holds their file, so that the
/// badges of a shown folder cost its own files and nothing else.
///
/// Open-addressing tables of entry numbers in the state's own memory: a few
/// blocks for 200,000 uploads instead of as many small ones.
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
    /// `expected`: about how many uploads will come, to size the tables.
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
    struct Pending;
    // Places the oldest entry held back, and counts it in its folder.
    void settle();

    std::unique_ptr<UploadIndex> index_;
    std::unique_ptr<Pending> pending_;
  };

  /// The index of a state's uploads, all added in order.
  explicit UploadIndex(const SharedState& state);

  UploadIndex(UploadIndex&&) noexcept = default;
  UploadIndex& operator=(UploadIndex&&) noexcept = default;

  /// The entries for the path whose canonical form is `key`; nothing found
  /// gives a slot of `none`.
  Slot find(std::string_view key) const;

  /// The entry before `entry` with the same path, or `none`.
  std::int32_t earlier(std::int32_t entry) const { return earlier_[entry]; }

  /// Whether a lookup of the path of `entry` finds an entry that is not
  /// stale: whether the file of `entry` is confirmed, when its path is in
  /// standard form.
  bool confirmed(std::size_t entry) const { return slots_[slotOf_[entry]].lastFresh != none; }

  /// Calls `visit` with each file of the folder at `folder` (a folder URL)
  /// that `onOrvalune` confirms, as the decoded path of its standardised
  /// URL.  `uploads` are the state's.  A file may come more than once.
  template <class Visit>
  void forEachConfirmedIn(const std::pmr::vector<Upload>& uploads, const platform::FileUrl& folder,
                          Visit&& visit) const {
    const std::int32_t id = folderId(folder);
    if (id == none) return;
    const auto entries = membersOf(id);
    // The entries lie all over the state: each is asked for some steps
    // before it is read, so that the waits for memory overlap.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i + kAhead < entries.size()) {
        const auto ahead = static_cast<std::size_t>(entries[i + kAhead]);
        __builtin_prefetch(&uploads[ahead].file);
        __builtin_prefetch(&slotOf_[ahead]);
      }
      const auto entry = static_cast<std::size_t>(entries[i]);
      if (confirmed(entry)) visit(uploads[entry].file.view());
    }
    for (std::int32_t odd = folders_[id].lastOdd; odd != none; odd = odd_[odd].next) {
      if (odd_[odd].confirmed) visit(odd_[odd].path);
    }
  }

 private:
  explicit UploadIndex(std::pmr::memory_resource* memory);

  struct Folder {
    std::int32_t count = 0;       // its uploads whose stored path is standard
    std::int32_t start = 0;       // where they begin in `members_`
    std::int32_t lastOdd = none;  // its last upload whose path is not
  };
  // The folders by hash, with their texts: a folder is looked up for every
  // upload, so the slot holds what the comparison needs, and the texts lie
  // close together in one pool.
  struct FolderSlot {
    std::uint64_t hash = 0;
    std::uint32_t text = 0;  // where its decoded path with "/" begins in the pool
    std::uint32_t size = 0;
    std::int32_t id = none;
  };
  // An upload whose stored path is not in standard form ("." or ".."
  // segments, "//", a trailing "/"): worked out once all are in.
  struct Odd {
    std::string_view path;  // the decoded path of its standardised URL
    bool confirmed = false;
    std::int32_t next = none;  // the folder's odd upload before it
  };

  std::size_t home(std::uint32_t tag) const { return tag & mask_; }
  // Places entry `entry` with the canonical path `key` and its hash.
  void place(std::int32_t entry, std::string_view key, std::uint64_t hash, bool stale);
  void grow();
  std::int32_t folderId(const platform::FileUrl& folder) const;
  std::int32_t addFolder(std::string_view folder, std::uint64_t hash);
  std::span<const std::int32_t> membersOf(std::int32_t id) const {
    return {members_.data() + folders_[id].start, static_cast<std::size_t>(folders_[id].count)};
  }

  std::pmr::memory_resource* memory_;
  std::pmr::vector<Slot> slots_;  // by hash; `last` is none when free
  std::size_t mask_ = 0;
  std::size_t used_ = 0;                     // slots in use
  std::pmr::vector<std::int32_t> earlier_;   // by entry
  std::pmr::vector<std::int32_t> slotOf_;    // by entry: the slot of its path
  std::pmr::vector<std::string_view> keys_;  // by entry: its canonical path
  std::pmr::vector<std::int32_t> folderOf_;  // by entry: its folder, or none when odd
  std::pmr::vector<Folder> folders_;         // by number
  std::pmr::vector<FolderSlot> folderSlots_;
  std::pmr::vector<char> folderTexts_;      // the pool
  std::pmr::vector<std::int32_t> members_;  // entries, folder by folder
  std::pmr::vector<Odd> odd_;
  std::pmr::deque<std::pmr::string> owned_;  // texts that are not the state's own
};

}  // namespace ov
