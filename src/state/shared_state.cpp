#include "state/shared_state.h"

#include <new>

#include "platform/block_sharing.h"
#include "platform/clock.h"
#include "platform/content_hash.h"
#include "platform/files.h"
#include "platform/notifications.h"
#include "platform/service.h"
#include "state/account_path.h"
#include "state/ov.h"
#include "state/snapshot.h"
#include "state/state_json.h"

namespace ov {

SharedState::SharedState(bool signedIn, bool pro, std::vector<Text> folders,
                         std::optional<std::vector<Text>> finals, std::vector<Song> songs,
                         std::vector<Upload> uploads, std::vector<Text> busy,
                         std::optional<Text> lang)
    : signedIn(signedIn),
      pro(pro),
      folders(std::move(folders)),
      finals(std::move(finals)),
      songs(std::make_move_iterator(songs.begin()), std::make_move_iterator(songs.end())),
      uploads(std::make_move_iterator(uploads.begin()), std::make_move_iterator(uploads.end())),
      busy(std::move(busy)),
      lang(std::move(lang)) {}

SharedState::SharedState(std::shared_ptr<platform::Arena> arena)
    : songs(arena.get()), uploads(arena.get()), arena_(std::move(arena)) {}

std::pmr::memory_resource* SharedState::memory() const {
  return arena_ ? static_cast<std::pmr::memory_resource*>(arena_.get())
                : std::pmr::get_default_resource();
}

SharedState::SharedState(const SharedState& other)
    : signedIn(other.signedIn),
      pro(other.pro),
      folders(other.folders),
      finals(other.finals),
      songs(other.songs),
      uploads(other.uploads),
      busy(other.busy),
      lang(other.lang),
      storage_(other.storage_),
      source_(other.source_) {}

SharedState& SharedState::operator=(const SharedState& other) {
  if (this != &other) {
    SharedState copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// A move keeps the values, so what was derived from them stays true; the
// moved-from state starts over with nothing derived.
SharedState::SharedState(SharedState&& other) noexcept
    : signedIn(other.signedIn),
      pro(other.pro),
      folders(std::move(other.folders)),
      finals(std::move(other.finals)),
      songs(std::move(other.songs)),
      uploads(std::move(other.uploads)),
      busy(std::move(other.busy)),
      lang(std::move(other.lang)),
      arena_(std::move(other.arena_)),
      storage_(std::move(other.storage_)),
      source_(std::exchange(other.source_, std::nullopt)),
      borrowing_(std::exchange(other.borrowing_, false)),
      cache_(std::exchange(other.cache_, std::make_unique<Cache>())) {}

// What this state held may live in its arena, so it all goes, in the
// destructor's order, before the other state's comes over whole.
SharedState& SharedState::operator=(SharedState&& other) noexcept {
  if (this != &other) {
    this->~SharedState();
    new (this) SharedState(std::move(other));
  }
  return *this;
}

SharedState::~SharedState() {
  // Derived data and the lists may live in the arena, which goes with the
  // members after them: they give their memory back first.
  cache_.reset();
  if (borrowing_) {
    // The records own nothing (see `hold`): the lists are given up without
    // a visit to each record, their memory going with the arena.
    songs.abandon();
    uploads.abandon();
    return;
  }
  std::pmr::vector<Song>(songs.get_allocator()).swap(songs.own());
  std::pmr::vector<Upload>(uploads.get_allocator()).swap(uploads.own());
}

std::string SharedState::url() { return appendingComponent(OV::home(), "state.json"); }

namespace {

// Far above any real account (200,000 uploads make about 55 MB), and low
// enough that a sparse or endless file costs nothing to turn down.
constexpr std::size_t kStateFileLimit = std::size_t{512} << 20;

}  // namespace

std::shared_ptr<platform::json::Bytes> SharedState::readFile(
    std::optional<platform::FileIdentity>* read) {
  if (read) read->reset();
  // A write after this instant stamps the file with a later time; one
  // stamped no later may have been a write in place of the same tick, after
  // the read, which the identity cannot tell apart.
  const auto start = read ? platform::shared<platform::Clock>().now() : platform::Date{};
  std::optional<platform::FileIdentity> identity;
  // The file goes straight into the arena the state will live in, where it
  // is read in place.  A FIFO, a device or a file past the limit reads as an
  // unreadable file.
  std::shared_ptr<platform::json::Bytes> document;
  const auto size = platform::shared<platform::FileSystem>().readRegularInto(
      url(), kStateFileLimit, platform::Links::follow, [&](std::size_t size) -> char* {
        // No room for the file is a file that cannot be read.
        try {
          if (!document) document = std::make_shared<platform::json::Bytes>(stateArena(size));
          return document->reserve(size);
        } catch (const std::bad_alloc&) {
          return nullptr;
        }
      },
      read ? &identity : nullptr);
  if (!size) return nullptr;
  document->resize(*size);
  if (read && identity && identity->settledBefore(start)) *read = identity;
  return document;
}

std::shared_ptr<const SharedState> SharedState::load(std::optional<platform::FileIdentity>* read) {
  // Other processes of the container then know that this one would share.
  platform::shared<platform::BlockSharing>().want(url());
  if (auto document = readFile(read)) {
    if (auto state = decodeState(std::move(document))) {
      return std::make_shared<const SharedState>(std::move(*state));
    }
  }
  return std::make_shared<const SharedState>();
}

namespace {

// How long a process waits for another one's turn at laying out a state.
constexpr std::chrono::milliseconds kOthersTurn{2000};

// The state a block holds when it was laid out from the same bytes.
std::shared_ptr<const SharedState> sameState(std::shared_ptr<const platform::SharedBlock> block,
                                             std::uint64_t content) {
  if (!block) return nullptr;
  const auto bytes = block->bytes();
  return snapshot::read(bytes, content, std::move(block));
}

}  // namespace

std::shared_ptr<const SharedState> SharedState::shared(const SharedState& state, bool* later) {
  if (later) *later = false;
  if (!state.source_) return nullptr;
  auto& sharing = platform::shared<platform::BlockSharing>();
  const std::string file = url();
  if (!sharing.othersWant(file)) {
    if (later) *later = sharing.possible(file);
    return nullptr;
  }
  // The same bytes make the same state: the hash of the text read stands
  // for the state, whatever the file holds by now.
  const std::uint64_t content = platform::contentHash(*state.source_);
  if (auto view = sameState(sharing.newest(file), content)) return view;
  const auto turn = sharing.takeTurn(file);
  if (!turn) {
    if (!sharing.awaitTurn(file, kOthersTurn)) return nullptr;
    return sameState(sharing.newest(file), content);
  }
  // Another process may have laid it out just before this one's turn.
  if (auto view = sameState(sharing.newest(file), content)) return view;
  return sameState(sharing.publish(file, snapshot::size(state),
                                   [&](std::span<char> bytes) {
                                     snapshot::write(state, content, bytes);
                                   }),
                   content);
}

bool SharedState::write(std::string* why) const {
  auto& files = platform::shared<platform::FileSystem>();
  const std::string home = OV::home();
  // A folder that cannot be made shows as a failed write below.
  files.createDirectories(home);
  const auto text = encodeState(*this);
  if (!text) {
    if (why) *why = "a number in it is not finite";
    return false;
  }
  return files.writeAtomically(appendingComponent(home, "state.json"), *text, why);
}

void SharedState::save() const {
  write();
  platform::shared<platform::NotificationCenter>().post(std::string(OV::changed()));
}

}  // namespace ov
