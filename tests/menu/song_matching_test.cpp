// Base names of file names and the songs that match them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "menu/song_matching.h"
#include "platform/text.h"
#include "state/ov.h"

namespace ov {
namespace {

TEST(SongBase, Names) {
  const struct {
    const char* name;
    const char* base;
  } cases[] = {
      // The worked examples.
      {"My_Song - v2 (3).WAV", "my song"},
      {"Take (1) (2).aiff", "take"},
      {"Song v1.2.3 - 1-2.flac", "song"},
      {"Rain 12.05.24.mp3", "rain"},
      {"Mix  -  Final.m4a", "mix - final"},
      {"__Intro__.wav", "intro"},
      {"Dev2.wav", "dev2"},
      {"v2.wav", "v2"},
      // Extensions: only an audio one goes, whatever its case.
      {"notes.txt", "notes.txt"},
      {"Song.txt", "song.txt"},
      {"Song.OPUS", "song"},
      {"Song.wav.mp3", "song.wav"},
      {".wav", ""},
      {"__.wav", ""},
      {"", ""},
      // Decorations.
      {"Song V2", "song"},
      {"song v  2", "song v 2"},  // at most one space inside the mark
      {"song - v 3", "song"},
      {"song v1,5", "song"},
      {"song-v2", "song"},
      {"mix-3/4/2024.wav", "mix"},
      {"mix 12.05", "mix"},
      {"mix 1.2.3", "mix 1."},       // "2.3" is a date; the point is no trim character
      {"mix 123.05", "mix 123.05"},  // the word boundary is not inside a number
      {"take(2)", "take"},
      {"take (two)", "take (two)"},
      {"12.05.mp3", "12.05"},  // the only match begins at the start
      {"  (2).wav", "(2)"},    // white space reaching back to the start
      {"- v3", "v3"},
      {"Song (\u0663).wav", "song"},  // any decimal digit
      // White space: only " " and "-" are trimmed, only " " splits words.
      {"Song\t", "song\t"},
      {"Song\t(2)", "song"},  // a tab is white space to the patterns
      {"A\tB", "a\tb"},
      {"Take (2)\n", "take (2)\n"},  // the end is the end, not a final line break
      {"Take v2\n.wav", "take v2\n"},
      {"Take (2)\u2028", "take (2)\u2028"},  // nor before a final line separator
      {" - Song - ", "song"},
      // Any text: case beyond ASCII, characters beyond the BMP, bad bytes.
      {"\u0152UVRE (2).flac", "\u0153uvre"},
      {"\U0001F3B5 Song (2).wav", "\U0001F3B5 song"},
      {"\U0001F3B5 (2)", "\U0001F3B5"},
      {"\xff\xfe (2).wav", "\xff\xfe"},
      {"a\xe2\x82 v2", "a\xe2\x82"},
      {"\xff (2", "\xff (2"},
  };
  for (const auto& c : cases) EXPECT_EQ(OV::base(c.name), c.base) << "'" << c.name << "'";
}

TEST(SongBase, NamesLongerThanAnyFileSystemAllowsHaveNone) {
  const std::string longest = std::string(1020, 'a') + " (2)";  // 1,024 bytes
  EXPECT_EQ(OV::base(longest), std::string(1020, 'a'));
  EXPECT_EQ(OV::base(longest + " "), "");
  EXPECT_EQ(OV::base(std::string(100'000, '-') + "1"), "");
}

// The steps of a base name as they are written, each decoration searched by
// the regular expression engine: what the reading of ASCII names without it
// must give.
std::string engineBase(std::string name) {
  static const platform::text::Regex patterns[] = {
      *platform::text::Regex::compile(R"(\s*\(\d+\)\z)"),
      *platform::text::Regex::compile(R"([\s\-]*\bv\s?\d+([.,]\d+)*\z)"),
      *platform::text::Regex::compile(R"([\s\-]*\b\d{1,2}[.\-/]\d{1,2}([.\-/]\d{2,4})?\z)"),
  };
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    const std::string extension = platform::text::lower(name.substr(dot + 1));
    if (OV::audio().count(extension)) name.resize(dot);
  }
  name = platform::text::lower(name);
  std::replace(name.begin(), name.end(), '_', ' ');
  for (bool removed = true; removed;) {
    removed = false;
    for (const auto& pattern : patterns) {
      const auto match = pattern.find(name);
      if (match && match->end > match->begin && match->begin > 0) {
        name.erase(match->begin, match->end - match->begin);
        removed = true;
      }
    }
    const auto first = name.find_first_not_of(" -");
    name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(" -") + 1 - first);
  }
  std::string out;
  for (std::size_t at = 0; at < name.size();) {
    std::size_t end = std::min(name.find(' ', at), name.size());
    if (end > at) out += (out.empty() ? "" : " ") + name.substr(at, end - at);
    at = end + 1;
  }
  return out;
}

TEST(SongBase, AsciiNamesAsTheEngineGivesThem) {
  std::mt19937 random(2025);
  const std::string pieces[] = {" ",  "-",  "_",  "v",   "V", "(",  ")", "1",   "23", ".",
                                ",",  "/",  "a", "Song", "\t", ".wav", ".MP3", ".txt", "2024"};
  for (int i = 0; i < 30000; ++i) {
    std::string name;
    const int count = std::uniform_int_distribution<int>(1, 9)(random);
    for (int p = 0; p < count; ++p) {
      name += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
    }
    ASSERT_EQ(OV::base(name), engineBase(name)) << "'" << name << "'";
  }
}

// Both forms of matching, over a list and over a state's songs, give the
// same songs in the same order.
std::vector<std::string> matched(const char* name, const std::vector<Song>& songs) {
  std::vector<std::string> out;
  for (const Song& song : OV::matches(name, songs)) out.push_back(song.path.str());
  SharedState state;
  state.songs.assign(songs.begin(), songs.end());
  std::vector<std::string> cached;
  for (std::size_t i : OV::matches(name, state)) cached.push_back(state.songs[i].path.str());
  EXPECT_EQ(out, cached) << name;
  return out;
}

Song song(const char* path, std::string name, double at = 0) {
  return Song{path, name, at, {}, {}, {}, {}};
}

TEST(SongMatches, SameBaseName) {
  const std::vector<Song> songs{
      song("/1", "song.wav"),
      song("/2", "SONG (2).flac"),
      song("/3", "Song v3.aiff"),
      song("/4", "Song.txt"),
      song("/5", "Songs.wav"),
      song("/6", "__.wav"),
      song("/7", "Song"),
      song("/8", ".mp3"),
      song("/9", "Song" + std::string(1100, ' ') + ".wav"),  // too long to have a base name
  };
  const struct {
    const char* name;
    std::vector<std::string> paths;
  } cases[] = {
      {"Song.mp3", {"/1", "/2", "/3", "/7"}},
      {"song.txt", {"/4"}},
      {"__.wav", {}},  // an empty base name matches nothing, not even itself
      {".wav", {}},
      {"", {}},
      {"Other.wav", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(matched(c.name, songs), c.paths) << c.name;
}

TEST(SongMatches, LatestFirstTiesInTheirOrder) {
  const std::vector<Song> songs{song("/a", "Take.wav", 10),    song("/b", "Take (2).wav", 30),
                                song("/c", "Other.wav", 99),   song("/d", "take.mp3", 30),
                                song("/e", "Take v4.wav", -1), song("/f", "TAKE.wav", 10)};
  EXPECT_EQ(matched("Take.wav", songs), (std::vector<std::string>{"/b", "/d", "/a", "/f", "/e"}));
}

TEST(SongMatches, BaseNamesCompareUnderCanonicalEquivalence) {
  const std::vector<Song> songs{song("/1", "Cafe\u0301.wav"), song("/2", "Caf\u00e9 (2).wav"),
                                song("/3", "Cafe.wav")};
  EXPECT_EQ(matched("CAF\u00c9.mp3", songs), (std::vector<std::string>{"/1", "/2"}));
}

// Base names worked out for one state serve the next: states one after the
// other, each with names of the last and new ones (a group of many among
// them), and enough new names that what is kept is forgotten on the way,
// match as a list of their songs does.
TEST(SongMatches, StatesOneAfterTheOther) {
  std::mt19937 random(7);
  const char* stems[] = {"Take", "take", "Rain", "Caf\u00e9", "Cafe\u0301", "Mix"};
  const char* ends[] = {"", " (2)", " v3", " - 1.2", "_", " 12.05.24"};
  for (int round = 0; round < 6; ++round) {
    std::vector<Song> songs;
    const int count = round == 3 ? 6000 : 300;  // round 3: more than the others keep
    for (int i = 0; i < count; ++i) {
      std::string name = stems[random() % std::size(stems)];
      if (random() % 3 == 0) name += " " + std::to_string(random() % (round == 3 ? 5000 : 40));
      name += ends[random() % std::size(ends)];
      name += random() % 2 ? ".wav" : ".MP3";
      songs.push_back(song(("/" + std::to_string(i)).c_str(), name,
                           static_cast<double>(random() % 5)));
    }
    for (const char* name : {"Take.wav", "CAF\u00c9.mp3", "rain 7.aiff", "mix 39 (4).wav"}) {
      matched(name, songs);
    }
  }
}

}  // namespace
}  // namespace ov
