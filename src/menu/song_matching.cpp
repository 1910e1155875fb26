// Base names of songs and the songs that match a file name.
#include "menu/song_matching.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>

#include "menu/ascii_decorations.h"
#include "platform/no_destructor.h"
#include "platform/text.h"
#include "state/ov.h"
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

void trim(std::string& text) {
  const std::size_t first = text.find_first_not_of(" -");
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(text.find_last_not_of(" -") + 1);
  text.erase(0, first);
}

std::string joinedWords(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) {
      if (!out.empty()) out += ' ';
      out.append(text.substr(pos, end - pos));
    }
    pos = end + 1;
  }
  return out;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool trimmed(char c) { return c == ' ' || c == '-'; }

// The base name of a name of ASCII characters, its audio extension gone:
// the same steps as the engine's, on one buffer, where every decoration is
// read back from the end.  A decoration always ends at the end of the text,
// so removing one shortens the text from there.
std::string asciiBase(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c == '_') c = ' ';
  }
  std::size_t begin = 0, end = text.size();
  for (bool removed = true; removed;) {
    removed = false;
    for (const Decoration which : {Decoration::number, Decoration::version, Decoration::date}) {
      const std::string_view current(text.data() + begin, end - begin);
      const auto match = findAsciiDecoration(which, current);
      if (match && match->end > match->begin && match->begin > 0) {
        end = begin + match->begin;
        removed = true;
      }
    }
    while (begin < end && trimmed(text[begin])) ++begin;
    while (end > begin && trimmed(text[end - 1])) --end;
  }
  // The words, one space between each two.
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

// The form in which base names are compared: canonically composed.  The
// base of an ASCII name is ASCII, which composes as it stands.
std::string key(std::string_view name) {
  std::string text = base(name);
  if (isAscii(text)) return text;
  return platform::text::nfc(text);
}

// Largest `at` first; a stable sort keeps the given order among equals.
template <class Items, class At>
void byLatest(Items& items, At at) {
  std::stable_sort(items.begin(), items.end(),
                   [&](const auto& x, const auto& y) { return at(x) > at(y); });
}

// The state's songs grouped by base name, each group already in the order
// a match gives: largest `at` first, the songs' order among equals.  Names
// repeat a great deal across an account, so each distinct name is worked
// out once.  The groups lie one after the other in one array.
struct SongBases {
  explicit SongBases(const SharedState& state) : bases(state.songs.size() / 2) {
    const auto& songs = state.songs;
    TextTable names(songs.size());
    std::vector<std::uint32_t> baseOfName;  // by name, none when empty
    std::vector<std::uint32_t> baseOfSong(songs.size());
    for (std::size_t i = 0; i < songs.size(); ++i) {
      bool added = false;
      const std::uint32_t name = names.intern(songs[i].name, added);
      if (added) {
        std::string k = key(songs[i].name);
        std::uint32_t id = TextTable::none;
        if (!k.empty()) {
          // The table views the copy kept, which never moves.
          const std::uint64_t hash = textHash(k);
          id = bases.find(k, hash);
          if (id == TextTable::none) {
            kept.push_back(std::move(k));
            bool fresh = false;
            id = bases.intern(kept.back(), hash, fresh);
          }
        }
        baseOfName.push_back(id);
      }
      baseOfSong[i] = baseOfName[name];
    }
    // Each group's place, then its songs in their order, then by `at`.
    starts.assign(kept.size() + 1, 0);
    for (const std::uint32_t id : baseOfSong) {
      if (id != TextTable::none) ++starts[id + 1];
    }
    for (std::size_t g = 0; g < kept.size(); ++g) starts[g + 1] += starts[g];
    order.resize(starts.back());
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t i = 0; i < songs.size(); ++i) {
      if (baseOfSong[i] != TextTable::none) order[next[baseOfSong[i]]++] = i;
    }
    for (std::size_t g = 0; g < kept.size(); ++g) {
      if (starts[g + 1] - starts[g] < 2) continue;
      const auto first = order.begin() + static_cast<std::ptrdiff_t>(starts[g]);
      std::stable_sort(first, order.begin() + static_cast<std::ptrdiff_t>(starts[g + 1]),
                       [&](std::size_t x, std::size_t y) { return songs[x].at > songs[y].at; });
    }
  }

  std::vector<std::size_t> group(std::string_view key) const {
    const std::uint32_t id = bases.find(key);
    if (id == TextTable::none) return {};
    return {order.begin() + static_cast<std::ptrdiff_t>(starts[id]),
            order.begin() + static_cast<std::ptrdiff_t>(starts[id + 1])};
  }

  std::deque<std::string> kept;  // the base names, by number
  TextTable bases;
  std::vector<std::size_t> starts;  // by base name, its group's first place in `order`
  std::vector<std::size_t> order;
};

}  // namespace

std::string base(std::string_view name) {
  // Each pass searches the whole text, so the passes together may cost the
  // square of its length; no file system allows a name this long.
  if (name.size() > kLongestName) return {};
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && isAudioExtension(name.substr(dot + 1))) {
    name = name.substr(0, dot);
  }
  if (isAscii(name)) return asciiBase(name);
  std::string text = platform::text::lower(name);
  std::replace(text.begin(), text.end(), '_', ' ');

  // Every removal shortens the text, so the passes end.  Lower case may
  // have made the text ASCII, which is then read without the engine.
  const bool ascii = isAscii(text);
  for (bool removed = true; removed;) {
    removed = false;
    for (const Decorating& decoration : decorations()) {
      if (!decoration.mayMatch(text)) continue;
      const auto match = ascii ? findAsciiDecoration(decoration.which, text)
                               : decoration.pattern.find(text);
      // A match at the first character is the whole name: it stays.
      if (match && match->end > match->begin && match->begin > 0) {
        text.erase(match->begin, match->end - match->begin);
        removed = true;
      }
    }
    trim(text);
  }
  return joinedWords(text);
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

void prepareBases(const SharedState& state) { state.derived<SongBases>(); }

std::vector<std::size_t> matches(std::string_view name, const SharedState& state) {
  const std::string wanted = key(name);
  if (wanted.empty()) return {};
  return state.derived<SongBases>().group(wanted);
}

}  // namespace ov::OV
