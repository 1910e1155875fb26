// Base names of songs and the songs that match a file name.
#include "menu/song_matching.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>

#include "platform/no_destructor.h"
#include "platform/text.h"
#include "state/ov.h"

namespace ov::OV {
namespace {

using platform::text::Regex;

// Longer than any file name: 255 UTF-16 units take at most 765 bytes.
constexpr std::size_t kLongestName = 1024;

// A trailing decoration, with what every match of it must hold: a cheap
// test that spares most names most of the searches, and never changes a
// result.
struct Decoration {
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
const std::array<Decoration, 3>& decorations() {
  static const platform::NoDestructor<std::array<Decoration, 3>> patterns([] {
    auto compiled = [](std::string_view pattern) {
      auto regex = Regex::compile(pattern);
      if (!regex) std::abort();  // a fixed pattern: only missing ICU data gets here
      return *regex;
    };
    return std::array<Decoration, 3>{
        Decoration{compiled(R"((?<!\s)\s*\(\d+\)\z)"), false, "("},
        Decoration{compiled(R"((?<![\s\-])[\s\-]*\bv\s?\d+([.,]\d+)*\z)"), true, "v"},
        Decoration{compiled(R"((?<![\s\-])[\s\-]*\b\d{1,2}[.\-/]\d{1,2}([.\-/]\d{2,4})?\z)"), true,
                   ".-/"},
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

// The form in which base names are compared: canonically composed.
std::string key(std::string_view name) { return platform::text::nfc(base(name)); }

// Largest `at` first; a stable sort keeps the given order among equals.
template <class Items, class At>
void byLatest(Items& items, At at) {
  std::stable_sort(items.begin(), items.end(),
                   [&](const auto& x, const auto& y) { return at(x) > at(y); });
}

// The state's songs grouped by base name, each group already in the order
// a match gives: largest `at` first, the songs' order among equals.  Names
// repeat a great deal across an account, so each distinct name is worked
// out once.
struct SongBases {
  explicit SongBases(const SharedState& state) {
    // Map nodes never move, so a name can lead straight to its group.
    std::unordered_map<std::string_view, std::vector<std::size_t>*> groupOfName;
    for (std::size_t i = 0; i < state.songs.size(); ++i) {
      const std::string_view name = state.songs[i].name;
      auto [known, added] = groupOfName.try_emplace(name, nullptr);
      if (added) {
        std::string k = key(name);
        if (!k.empty()) known->second = &groups[std::move(k)];
      }
      if (known->second) known->second->push_back(i);
    }
    for (auto& [name, group] : groups) {
      byLatest(group, [&](std::size_t i) { return state.songs[i].at; });
    }
  }
  std::unordered_map<std::string, std::vector<std::size_t>> groups;
};

}  // namespace

std::string base(std::string_view name) {
  // Each pass searches the whole text, so the passes together may cost the
  // square of its length; no file system allows a name this long.
  if (name.size() > kLongestName) return {};
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos &&
      audio().count(platform::text::lower(name.substr(dot + 1))) != 0) {
    name = name.substr(0, dot);
  }
  std::string text = platform::text::lower(name);
  std::replace(text.begin(), text.end(), '_', ' ');

  // Every removal shortens the text, so the passes end.
  for (bool removed = true; removed;) {
    removed = false;
    for (const Decoration& decoration : decorations()) {
      if (!decoration.mayMatch(text)) continue;
      const auto match = decoration.pattern.find(text);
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
  const auto& groups = state.derived<SongBases>().groups;
  const auto group = groups.find(wanted);
  if (group == groups.end()) return {};
  return group->second;
}

}  // namespace ov::OV
