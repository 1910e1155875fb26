/*
 * Draws the texts of a synthetic account from fixed word lists and a seeded generator. Each
 * function takes its values from the Random it is given and moves it on, so the same seed and the
 * same order of calls give the same names. Adding, dropping or reordering a draw, or changing a
 * list's length, changes what follows from that generator. Where one number p picks between forms,
 * the limits are cumulative: each form's share is the distance from the limit before it.
 */
#include "synth/names.h"

#include <array>

namespace ov::synth::names {
namespace {

constexpr std::array<std::string_view, 64> kWords{
    "Night",  "Drive",   "Rain",   "Sunrise", "Echo",    "Paper",   "Glass",   "Harbour",
    "Velvet", "Static",  "Ember",  "Orbit",   "River",   "Signal",  "Winter",  "Golden",
    "Hollow", "Neon",    "Silver", "Shadow",  "Lantern", "Falling", "Tide",    "Motel",
    "Ghost",  "Highway", "Honey",  "Atlas",   "Coast",   "Dream",   "Fever",   "Garden",
    "Island", "Jungle",  "Kite",   "Lights",  "Marble",  "North",   "Ocean",   "Pilot",
    "Quiet",  "Radio",   "Salt",   "Thunder", "Under",   "Violet",  "Wild",    "Young",
    "Amber",  "Blue",    "Cold",   "Dust",    "Empire",  "Fire",    "Gravity", "Heart",
    "Iron",   "Lost",    "Moon",   "Parade",  "Summer",  "Tokyo",   "Wolves",  "Zero"};

// Words outside ASCII with the form a macOS file system would give them;
// where Unicode has no decomposition both forms are the same.
struct Accented {
  // Both forms read alike but differ in bytes: the decomposed "Noël" is an "e" followed by a
  // combining mark, so a plain byte comparison tells them apart.
  std::string_view composed;
  std::string_view decomposed;
};
constexpr std::array<Accented, 16> kAccented{{
    {"Café", "Cafe\u0301"},
    {"Mañana", "Man\u0303ana"},
    {"Über", "U\u0308ber"},
    {"Björk", "Bjo\u0308rk"},
    {"Zürich", "Zu\u0308rich"},
    {"Fjäril", "Fja\u0308ril"},
    {"Séance", "Se\u0301ance"},
    {"Noël", "Noe\u0308l"},
    {"Ångström", "A\u030Angstro\u0308m"},
    {"Niño", "Nin\u0303o"},
    {"Łódź", "Ło\u0301dz\u0301"},
    {"Sœur", "Sœur"},
    {"夜明け", "夜明け"},
    {"Привет", "Привет"},
    {"Ελπίδα", "Ελπι\u0301δα"},
    {"Ça va", "C\u0327a va"},
}};

constexpr std::array<std::string_view, 14> kWorkingNames{
    "Mixes", "Stems", "Masters", "Takes",  "Bounces", "Alt",   "Edits",
    "Demos", "Live",  "Remixes", "Vocals", "Drafts",  "Final", "B-Sides"};

constexpr std::array<std::string_view, 6> kLocalSubfolders{"Stems",   "Bounces",    "Mixes",
                                                           "Exports", "Takes 2024", "Audio Files"};

template <class T, std::size_t N>
const T& pick(Random& random, const std::array<T, N>& items) {
  // Never out of range, as long as the array is not empty.
  return items[random.below(N)];
}

// From 2016 to 2024, since below(9) gives 0 to 8.
std::string year(Random& random) { return std::to_string(2016 + random.below(9)); }

}  // namespace

std::string title(Random& random) {
  const std::size_t words = 1 + random.below(3);
  const bool accented = random.chance(0.1);
  // Drawn even when no accented word is wanted, so that choice alone does not shift the draws for
  // the words after it.
  const std::size_t accentedAt = random.below(words);
  std::string out;
  for (std::size_t i = 0; i < words; ++i) {
    if (i) out += ' ';
    if (accented && i == accentedAt) {
      const Accented& word = pick(random, kAccented);
      out += random.chance(0.5) ? word.decomposed : word.composed;
    } else {
      out += pick(random, kWords);
    }
  }
  return out;
}

std::string decoration(Random& random) {
  const double p = random.unit();
  // The number is drawn before the form is chosen, so a bare title uses it up too. With p = 0.6
  // and n = 3 the result is " v3".
  const std::string n = std::to_string(1 + random.below(9));
  if (p < 0.35) return "";
  if (p < 0.50) return " (" + n + ")";
  if (p < 0.62) return " v" + n;
  // Three in ten of these get a third part, such as " - v1.3.1".
  if (p < 0.70) return " - v1." + n + (random.chance(0.3) ? ".1" : "");
  if (p < 0.77) {
    // Appended piecewise: GCC 12 warns of an overlap in "literal" + string.
    const std::size_t month = 1 + random.below(12);
    // The month is drawn before the day, and days stop at 28 so that every month has them. Day 7
    // of month 4 gives " 7.04".
    std::string date = " ";
    date += std::to_string(1 + random.below(28));
    date += month < 10 ? ".0" : ".";
    date += std::to_string(month);
    return date;
  }
  if (p < 0.82) return "_take " + n;
  if (p < 0.87) return " (" + n + ") v2";
  if (p < 0.92) return " V" + n;
  return " Mix " + n;
}

std::string_view extension(Random& random) {
  const double p = random.unit();
  if (p < 0.40) return ".wav";
  if (p < 0.65) return ".mp3";
  if (p < 0.80) return ".flac";
  if (p < 0.88) return ".aiff";
  if (p < 0.96) return ".m4a";
  // The one upper-case extension, for the remaining 4 in 100.
  return ".WAV";
}

std::string folderName(Random& random, const std::vector<std::string>& titles) {
  const double p = random.unit();
  if (p < 0.15) return year(random);
  if (p < 0.45) return std::string(pick(random, kWorkingNames));
  // The titles must not be empty: below(0) gives 0, which would index past the end.
  return titles[random.below(titles.size())];
}

std::string localFolder(Random& random, const std::vector<std::string>& titles) {
  // The project is drawn first, whichever layout follows, and needs at least one title here too.
  const std::string& project = titles[random.below(titles.size())];
  const double p = random.unit();
  std::string out = "/home/ann/Music/";
  if (p < 0.35) return out + project + "/";
  if (p < 0.70) return out + project + "/" + std::string(pick(random, kLocalSubfolders)) + "/";
  // With p = 0.8, the year 2020 and the project "Night Drive" this gives
  // "/home/ann/Music/Sessions/2020/Night Drive/".
  if (p < 0.85) return out + "Sessions/" + year(random) + "/" + project + "/";
  return out + "Projects/" + project + " " + year(random) + "/Audio Files/";
}

std::string base62(Random& random, std::size_t count) {
  static constexpr std::string_view kDigits =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // The zeros only set the length; each is then overwritten by one draw. A count of 0 gives an
  // empty string and draws nothing.
  std::string out(count, '0');
  for (char& c : out) c = kDigits[random.below(kDigits.size())];
  return out;
}

// Random digits in the shape of a digest, not computed from any content, so equal content does not
// give equal text.
std::string sha(Random& random) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string out(64, '0');
  for (char& c : out) c = kHex[random.below(16)];
  return out;
}

}  // namespace ov::synth::names
