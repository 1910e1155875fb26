// The shared state that the companion app publishes in state.json.
#pragma once

#include <condition_variable>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/arena.h"
#include "platform/bundle.h"
#include "platform/file_url.h"
#include "platform/files.h"
#include "state/record_list.h"
#include "state/records.h"

namespace ov::platform::json {
class Bytes;
}

namespace ov {

/// The account as the companion app last wrote it.  A loaded state is never
/// changed: it is shared as std::shared_ptr<const SharedState>, and indexes
/// derived from it are built once, on first use.  A value built by hand must
/// not be changed after it was first asked a question.
struct SharedState {
  bool signedIn = false;
  bool pro = false;
  std::vector<Text> folders;
  std::optional<std::vector<Text>> finals;
  // The large lists live in the state's arena when it was read from a file.
  RecordList<Song> songs;
  RecordList<Upload> uploads;
  std::vector<Text> busy;
  std::optional<Text> lang;

  SharedState() = default;
  SharedState(bool signedIn, bool pro, std::vector<Text> folders,
              std::optional<std::vector<Text>> finals, std::vector<Song> songs,
              std::vector<Upload> uploads, std::vector<Text> busy, std::optional<Text> lang);
  // A copy shares the bytes its texts view, and nothing derived: its fields
  // may be changed before use.
  SharedState(const SharedState& other);
  SharedState& operator=(const SharedState& other);
  SharedState(SharedState&&) noexcept;
  SharedState& operator=(SharedState&&) noexcept;
  ~SharedState();

  /// The state file: state.json in the group container.
  static std::string url();

  /// The state in the state file, or the empty state when the file is
  /// missing, unreadable or breaks any rule of the format.  Never fails.
  /// `read`, when given, is set to the identity of the file whose bytes were
  /// read, or to nothing: see `readFile`.
  static std::shared_ptr<const SharedState> load(
      std::optional<platform::FileIdentity>* read = nullptr);

  /// The same state laid out in one block with the other processes of the
  /// container, so that one copy of it is in memory for all: the block of
  /// another process that read the very same bytes, or, when it is this
  /// one's turn, a block this one lays out for them.  Nothing when no other
  /// process would use it, it cannot be shared, or `state` was not read
  /// from a file.  For the worker, when no new state is expected soon: it
  /// may wait for another process's turn, and laying out takes a while.
  /// `later`, when given, says whether it might be shared later: sharing
  /// is possible here, but no other process would use it now.
  static std::shared_ptr<const SharedState> shared(const SharedState& state,
                                                   bool* later = nullptr);

  /// What `load` decodes: the bytes of the state file, read into the arena
  /// that a state of them will live in.  Nothing when the file is missing,
  /// unreadable, not a regular file, or past the size limit.  `read`, when
  /// given, is set to the identity of the file read, but only when any
  /// later change of the file must change that identity; otherwise (a file
  /// changed within a tick of the read, a write during it, a platform that
  /// cannot tell) to nothing, and the file must be read again to know.
  static std::shared_ptr<platform::json::Bytes> readFile(
      std::optional<platform::FileIdentity>* read = nullptr);

  /// Writes this state to the state file (atomically) and posts the change
  /// notification, which goes out even when the write failed.
  void save() const;

  /// Writes this state to the state file, atomically, and announces
  /// nothing; false when the file was not written (the old one then stays),
  /// with the reason in `why` when given.
  bool write(std::string* why = nullptr) const;

  // --- Upload lookup -----------------------------------------------------

  /// The entry that confirms the file at `url` as on the service: the last
  /// one, not stale, whose file is the URL's standardised path.
  std::optional<Upload> onOrvalune(const platform::FileUrl& url) const;
  /// What `onOrvalune` gives for a URL whose standardised path is `path`,
  /// without a copy.
  const Upload* confirmedAt(std::string_view path) const;
  /// The last entry whose file is the very file at `url`, confirmed on disk.
  std::optional<Upload> upload(const platform::FileUrl& url) const;
  /// The last entry recorded for `path`, stale or not, without the disk.
  std::optional<Upload> upload(std::string_view path) const;

  // --- Final folders -----------------------------------------------------

  /// Whether the account path is one of the final folders.
  bool isFinal(std::string_view path) const;
  /// Whether the account path is a final folder or lies below one.
  bool underFinal(std::string_view path) const;
  /// Whether the item at the account path lies in a final folder, at any
  /// depth.
  bool inFinal(std::string_view path) const;

  // --- Localised strings -------------------------------------------------

  /// The bundle the texts come from: the localisation `lang` names when the
  /// bundle has it, else the main bundle.
  std::shared_ptr<const platform::Bundle> strings() const;

  /// An empty state whose lists and derived data will live in `arena`.
  explicit SharedState(std::shared_ptr<platform::Arena> arena);

  /// Keeps `bytes` alive with this state and its copies: the texts read
  /// from a state file view them.  Every text of the records then views
  /// them or the arena, and owns nothing: the records are let go with the
  /// arena, unread, rather than destroyed one by one (a state of 200,000
  /// uploads would read all their pages again, cold, on its way out, on
  /// the worker that is about to load the next one).  A text of its own
  /// given to a record of such a state is therefore never freed.
  /// `source`, when given, is the text the state was read from, which
  /// `bytes` holds.
  void hold(std::shared_ptr<const void> bytes, std::optional<std::string_view> source = {}) {
    storage_ = std::move(bytes);
    source_ = source;
    borrowing_ = true;
  }

  /// Where this state's lists live: its arena, or the heap for a state
  /// built by hand.  Derived data may use it too.
  std::pmr::memory_resource* memory() const;

  /// Puts in place what `derived<T>()` would build, made by whoever made
  /// this state: the reader builds the upload index as it reads.
  template <class T>
  void provide(T value) {
    std::lock_guard lock(cache_->mutex);
    cache_->items[std::type_index(typeid(T))] = std::make_shared<const T>(std::move(value));
  }

  /// Takes what `derived<T>()` of `other` built, when it did and this state
  /// has none: for a state of the same values laid out elsewhere, and only
  /// for a T that keeps nothing of the state it was built from but indexes.
  template <class T>
  void adopt(const SharedState& other) const {
    const std::type_index key(typeid(T));
    std::shared_ptr<const void> item;
    {
      std::lock_guard lock(other.cache_->mutex);
      auto it = other.cache_->items.find(key);
      if (it == other.cache_->items.end() || !it->second) return;
      item = it->second;
    }
    std::lock_guard lock(cache_->mutex);
    cache_->items.emplace(key, std::move(item));
  }

  /// Data derived from this state, built by T's constructor from the state
  /// on first use and kept for the state's life.  Safe from any thread, and
  /// built once: a thread that asks while another builds it waits for that
  /// one.  The constructor may itself ask for other derived data.
  template <class T>
  const T& derived() const {
    const std::type_index key(typeid(T));
    std::unique_lock lock(cache_->mutex);
    for (auto it = cache_->items.find(key); it != cache_->items.end();
         it = cache_->items.find(key)) {
      if (it->second) return *static_cast<const T*>(it->second.get());
      cache_->built.wait(lock);
    }
    // An empty entry says that this thread builds it, outside the lock.
    cache_->items.emplace(key, nullptr);
    lock.unlock();
    std::shared_ptr<const void> built;
    try {
      built = std::make_shared<const T>(*this);
    } catch (...) {
      lock.lock();
      cache_->items.erase(key);
      cache_->built.notify_all();
      throw;
    }
    lock.lock();
    auto& slot = cache_->items[key];
    slot = std::move(built);
    cache_->built.notify_all();
    return *static_cast<const T*>(slot.get());
  }

 private:
  struct Cache {
    std::mutex mutex;
    std::condition_variable built;
    std::unordered_map<std::type_index, std::shared_ptr<const void>> items;
  };
  std::shared_ptr<platform::Arena> arena_;  // outlives the lists in it
  std::shared_ptr<const void> storage_;
  std::optional<std::string_view> source_;  // the text read, which `storage_` holds
  bool borrowing_ = false;  // the records own nothing (see `hold`)
  std::unique_ptr<Cache> cache_ = std::make_unique<Cache>();
};

}  // namespace ov
