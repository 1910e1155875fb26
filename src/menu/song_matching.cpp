// Base names of songs and the songs that match a file name.
#include "menu/song_matching.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "menu/decoration_reading.h"
#include "platform/no_destructor.h"
#include "platform/text.h"
#include "state/ov.h"
#include "state/song_index.h"
#include "state/text_table.h"

namespace ov::OV {
namespace {

using platform::text::Regex;

// Longer than any file name: 255 UTF-16 units take at most 765 bytes.
constexpr std::size_t kLongestName = 1024;

// A trailing decoration, with what every match of it must hold: a cheap
// test that spares most names most of the searches, and never changes a
// result.
struct Decorating {
  Decoration which;
  Regex pattern;
  bool endsInDigit;        // else it ends in ")"
  std::string_view holds;  // one of these characters is in every match

  bool mayMatch(std::string_view text) const {
    if (text.empty() || text.find_first_of(holds) == std::string_view::npos) return false;
    const unsigned char last = static_cast<unsigned char>(text.back());
    if (last >= 0x80) return true;  // perhaps a digit of another script
    return endsInDigit ? last >= '0' && last <= '9' : last == ')';
  }
};

// The trailing decorations, tried in this order in every pass: a number in
// parentheses, a version mark, a short date.  "\z" is the very end of the
// text: ICU's "$" would also match before a final line break.  Each starts
// with a look-behind that keeps ICU from trying starts inside a run of the
// characters the pattern begins with: a match starting there would also
// start at the beginning of the run, further left, so the leftmost match is
// the same, and one search costs the length of the text, not its square.
const std::array<Decorating, 3>& decorations() {
  static const platform::NoDestructor<std::array<Decorating, 3>> patterns([] {
    auto compiled = [](std::string_view pattern) {
      auto regex = Regex::compile(pattern);
      if (!regex) std::abort();  // a fixed pattern: only missing ICU data gets here
      return *regex;
    };
    return std::array<Decorating, 3>{
        Decorating{Decoration::number, compiled(R"((?<!\s)\s*\(\d+\)\z)"), false, "("},
        Decorating{Decoration::version,
                   compiled(R"((?<![\s\-])[\s\-]*\bv\s?\d+([.,]\d+)*\z)"), true, "v"},
        Decorating{Decoration::date,
                   compiled(R"((?<![\s\-])[\s\-]*\b\d{1,2}[.\-/]\d{1,2}([.\-/]\d{2,4})?\z)"),
                   true, ".-/"},
    };
  }());
  return *patterns;
}


bool trimmed(char c) { return c == ' ' || c == '-'; }

// The form in which base names are compared: canonically composed.  The
// base of an ASCII name is ASCII, which composes as it stands.
std::string key(std::string_view name) {
  std::string text = base(name);
  std::string composed;
  if (platform::text::nfc(text, composed).data() == text.data()) return text;
  return composed;
}

// Largest `at` first; a stable sort keeps the given order among equals.
template <class Items, class At>
void byLatest(Items& items, At at) {
  std::stable_sort(items.begin(), items.end(),
                   [&](const auto& x, const auto& y) { return at(x) > at(y); });
}

// The base names of the names seen by the last states, kept for the next:
// a save of the companion app changes few songs, so the names of a new
// state are nearly all known, and each costs one look-up instead of its
// base name.  Its texts are copies of its own, in chunks that never move.
// Used under its lock only while songs are grouped, on whichever thread.
class KnownBases {
 public:
  // The number of the base name of `name` (its key), or none when that is
  // empty; the key is worked out the first time a name comes.
  std::uint32_t of(std::string_view name, std::uint64_t hash) {
    bool added = false;
    const std::uint32_t id = names_.intern(name, hash, added);
    if (added) {
      names_.rebase(id, texts_.copy(name));
      const std::string k = key(name);
      std::uint32_t base = TextTable::none;
      if (!k.empty()) {
        bool fresh = false;
        const std::uint64_t keyHash = textHash(k);
        base = bases_.find(k, keyHash);
        if (base == TextTable::none) base = bases_.intern(texts_.copy(k), keyHash, fresh);
      }
      baseOf_.push_back(base);
    }
    return baseOf_[id];
  }

  std::size_t bases() const { return bases_.size(); }
  std::string_view base(std::uint32_t id) const { return bases_[id]; }
  std::uint64_t baseHash(std::uint32_t id) const { return bases_.hash(id); }

  // Forgets every name once they are many more than a state holds, so that
  // names long gone do not pile up.
  void keepAbout(std::size_t count) {
    if (names_.size() > 2 * count + 1024) *this = KnownBases();
  }

  static KnownBases& shared(std::unique_lock<std::mutex>& lock) {
    static platform::NoDestructor<std::mutex> mutex;
    static platform::NoDestructor<KnownBases> known;
    lock = std::unique_lock(*mutex);
    return *known;
  }

 private:
  TextTable names_;
  std::vector<std::uint32_t> baseOf_;  // by name
  TextTable bases_;
  TextPool texts_;
};

}  // namespace
}  // namespace ov::OV

namespace ov {

// The state's songs grouped by base name, each group already in the order
// a match gives: largest `at` first, the songs' order among equals.
SongIndex::SongIndex(const SharedState& state) : SongIndex([&state] {
  const auto& songs = state.songs;
  TextTable bases(songs.size() / 2);
  TextPool keys;
  std::vector<std::uint32_t> baseOfSong(songs.size(), TextTable::none);
  {
    std::unique_lock<std::mutex> lock;
    OV::KnownBases& known = OV::KnownBases::shared(lock);
    known.keepAbout(songs.size());
    // The known base names this state uses, numbered anew in the order they
    // first come.
    std::vector<std::uint32_t> local;
    for (std::size_t i = 0; i < songs.size(); ++i) {
      const std::string_view name = songs[i].name;
      const std::uint32_t id = known.of(name, textHash(name));
      if (id == TextTable::none) continue;
      if (id >= local.size()) local.resize(known.bases(), TextTable::none);
      if (local[id] == TextTable::none) {
        bool added = false;
        local[id] = bases.intern(keys.copy(known.base(id)), known.baseHash(id), added);
      }
      baseOfSong[i] = local[id];
    }
  }
  const std::size_t count = bases.size();
  // Each group's place, then its songs in their order, then by `at`.
  std::vector<std::uint32_t> starts(count + 1, 0);
  for (const std::uint32_t id : baseOfSong) {
    if (id != TextTable::none) ++starts[id + 1];
  }
  for (std::size_t g = 0; g < count; ++g) starts[g + 1] += starts[g];
  std::vector<std::uint32_t> order(starts.back());
  std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
  for (std::size_t i = 0; i < songs.size(); ++i) {
    if (baseOfSong[i] != TextTable::none) order[next[baseOfSong[i]]++] = static_cast<std::uint32_t>(i);
  }
  // Most groups hold one song or a few: those are sorted in place, by
  // insertion, which keeps equals in their order as a stable sort does.
  const auto later = [&](std::uint32_t x, std::uint32_t y) { return songs[x].at > songs[y].at; };
  for (std::size_t g = 0; g < count; ++g) {
    const std::size_t first = starts[g], last = starts[g + 1];
    if (last - first > 16) {
      std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(first),
                       order.begin() + static_cast<std::ptrdiff_t>(last), later);
      continue;
    }
    for (std::size_t i = first + 1; i < last; ++i) {
      const std::uint32_t song = order[i];
      std::size_t j = i;
      for (; j > first && later(song, order[j - 1]); --j) order[j] = order[j - 1];
      order[j] = song;
    }
  }
  std::vector<Key> named(count);
  for (std::uint32_t g = 0; g < count; ++g) named[g] = {bases[g], bases.hash(g)};
  return SongIndex(std::move(keys), std::move(named), std::move(starts), std::move(order));
}()) {}

}  // namespace ov

namespace ov::OV {

std::string base(std::string_view name) {
  // Each pass searches the whole text, so the passes together may cost the
  // square of its length; no file system allows a name this long.
  if (name.size() > kLongestName) return {};
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && isAudioExtension(name.substr(dot + 1))) {
    name = name.substr(0, dot);
  }
  std::string text = platform::text::lower(name);
  std::replace(text.begin(), text.end(), '_', ' ');

  // The text is [begin, end) of `text`.  A decoration always ends at the
  // end, so removing one moves the end back; trimming moves both.  Every
  // removal shortens the text, so the passes end.
  std::size_t begin = 0, end = text.size();
  for (bool removed = true; removed;) {
    removed = false;
    for (const Decorating& decoration : decorations()) {
      const std::string_view current(text.data() + begin, end - begin);
      // Read back from the end where that end is ASCII; the engine, whose
      // every search costs far more, only for the rest.
      auto match = readDecoration(decoration.which, current);
      if (!match) {
        match.emplace(decoration.mayMatch(current) ? decoration.pattern.find(current)
                                                   : std::nullopt);
      }
      // A match at the first character is the whole name: it stays.
      if (*match && (*match)->end > (*match)->begin && (*match)->begin > 0) {
        end = begin + (*match)->begin;
        removed = true;
      }
    }
    while (begin < end && trimmed(text[begin])) ++begin;
    while (end > begin && trimmed(text[end - 1])) --end;
  }
  // The words, with one space between each two.
  std::size_t out = 0;
  bool gap = false;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] == ' ') {
      gap = true;
      continue;
    }
    if (gap && out > 0) text[out++] = ' ';
    gap = false;
    text[out++] = text[i];
  }
  text.resize(out);
  return text;
}

std::vector<Song> matches(std::string_view name, const std::vector<Song>& songs) {
  const std::string wanted = key(name);
  if (wanted.empty()) return {};
  std::vector<Song> out;
  for (const Song& song : songs) {
    if (key(song.name) == wanted) out.push_back(song);
  }
  byLatest(out, [](const Song& song) { return song.at; });
  return out;
}

void prepareBases(const SharedState& state) { state.derived<SongIndex>(); }

void adoptBases(const SharedState& from, const SharedState& to) { to.adopt<SongIndex>(from); }

void forgetEarlierBases() {
  std::unique_lock<std::mutex> lock;
  KnownBases& known = KnownBases::shared(lock);
  KnownBases gone = std::move(known);
  known = KnownBases();
  lock.unlock();
}

std::vector<std::size_t> matches(std::string_view name, const SharedState& state) {
  const std::string wanted = key(name);
  if (wanted.empty()) return {};
  const auto group = state.derived<SongIndex>().group(wanted);
  return {group.begin(), group.end()};
}

}  // namespace ov::OV
