#include "synth/synthetic_account.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "platform/json_writer.h"
#include "synth/names.h"
#include "synth/random.h"

namespace ov::synth {
namespace {

using platform::json::Writer;

constexpr std::uint64_t kSeed = 0x6F7276616C756E65ull;

// One stream per purpose, so that drawing one kind of entry never shifts
// another, and an entry's draws do not depend on how many came before it.
enum Stream : std::uint64_t {
  kTitles = 1,
  kFolders,
  kFinals,
  kLocal,
  kSongs,
  kSongFields,
  kUploads,
  kUploadFields,
  kStaleFlip,
};

std::uint64_t streamSeed(Stream stream, std::uint64_t entry = 0) {
  return mix(kSeed, mix(stream, entry));
}

std::size_t depth(std::string_view path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Adds `path`, made unique with " 2", " 3"... before any trailing "/".
void addUnique(std::vector<std::string>& list, std::unordered_set<std::string>& seen,
               const std::string& path) {
  const bool folder = !path.empty() && path.back() == '/';
  const std::string stem = folder ? path.substr(0, path.size() - 1) : path;
  std::string candidate = path;
  for (int k = 2; !seen.insert(candidate).second; ++k) {
    candidate = stem + " " + std::to_string(k) + (folder ? "/" : "");
  }
  list.push_back(std::move(candidate));
}

// An optional key: present with the value `write` writes, present as null,
// or missing, with the given chances of the first two.
template <class WriteValue>
void optionalField(Writer& w, Random& random, const char* key, double present, double null,
                   const WriteValue& write) {
  const double p = random.unit();
  if (p < present) {
    w.key(key);
    write();
  } else if (p < present + null) {
    w.key(key);
    w.null();
  }
}

// The size of an audio file, from 100 kB to 200 MB.
std::int64_t fileSize(Random& random) {
  return 100'000 + static_cast<std::int64_t>(random.below(200'000'000));
}

// A time stamp of the last few years, with milliseconds.
double stamp(Random& random) {
  return 1.6e9 + static_cast<double>(random.below(100'000'000)) +
         static_cast<double>(random.below(1000)) / 1000.0;
}

// Keys a newer companion app might write; the reader ignores them.
void unknownObject(Writer& w) {
  w.key("meta");
  w.beginObject();
  w.key("codec");
  w.string("pcm");
  w.key("rate");
  w.integer(48000);
  w.key("tags");
  w.beginArray();
  w.string("master");
  w.string("S\u00fc\u00df");
  w.endArray();
  w.key("nested");
  w.beginArray();
  w.integer(1);
  w.number(2.5);
  w.null();
  w.boolean(true);
  w.endArray();
  w.endObject();
}

}  // namespace

std::optional<Shape> Shape::named(std::string_view name) {
  const auto dash = name.find('-');
  const std::string_view size = name.substr(0, dash);
  const std::string_view suffix = dash == std::string_view::npos ? "" : name.substr(dash);
  Shape shape;
  if (size == "tiny") {
    shape = Shape{"", 10, 20, 5, 1, 0, 2, 0.1};
  } else if (size == "small") {
    shape = Shape{"", 100, 200, 20, 2, 0, 5, 0.1};
  } else if (size == "medium") {
    shape = Shape{"", 2'000, 5'000, 300, 4, 0, 20, 0.1};
  } else if (size == "large") {
    shape = Shape{"", 50'000, 200'000, 5'000, 8, 0, 50, 0.1};
  } else if (size == "xlarge") {
    shape = Shape{"", 200'000, 200'000, 20'000, 12, 0, 50, 0.1};
  } else {
    return std::nullopt;
  }
  if (suffix == "-finals") {
    shape.finals = shape.folders / 10;
  } else if (suffix == "-samebase") {
    shape.sharedBase = shape.songs / 20;
  } else if (!suffix.empty()) {
    return std::nullopt;
  }
  shape.name = std::string(name);
  return shape;
}

const std::vector<std::string>& Shape::sizes() {
  static const std::vector<std::string> names{"tiny", "small", "medium", "large", "xlarge"};
  return names;
}

struct Account::Plan {
  struct SongDraw {
    std::size_t title;
    std::string name;  // title, decoration, extension
    std::string extension;
    std::string path;
  };
  struct UploadDraw {
    std::string file;
    std::string songPath;
  };

  explicit Plan(Shape s);

  SongDraw song(std::size_t j) const;
  UploadDraw upload(std::size_t i) const;
  void writeSong(Writer& w, std::size_t j) const;
  void writeUpload(Writer& w, std::size_t i, std::uint32_t variant) const;

  Shape shape;
  std::vector<std::string> titles;
  std::size_t selectedTitle = 0;
  std::size_t sharedStride = 0;  // every so many songs take the selected title
  std::vector<std::string> folders;
  std::vector<std::string> finals;
  std::vector<std::string> local;  // the first `shape.shown` are shown
  std::vector<std::string> shown;
  std::string selected;
  std::string selectedSongPath;
  std::vector<std::string> busy;
};

Account::Plan::Plan(Shape s) : shape(std::move(s)) {
  shape.shown = std::max<std::size_t>(1, shape.shown);
  shape.songs = std::max<std::size_t>(1, shape.songs);

  // Titles, many songs to each: takes, versions and dates of one piece.
  {
    Random random(streamSeed(kTitles));
    const std::size_t count = std::max<std::size_t>(16, shape.songs / 6);
    std::unordered_set<std::string> seen;
    // A title drawn twice is drawn again; only when short titles run out
    // for good does a number tell it apart.
    for (int misses = 0; titles.size() < count;) {
      std::string title = names::title(random);
      if (seen.count(title) && ++misses < 100) continue;
      if (seen.count(title)) title += " " + std::to_string(titles.size());
      if (seen.insert(title).second) titles.push_back(std::move(title));
      misses = 0;
    }
    // Popular enough that dozens of songs share its base name, as a
    // typical selected file's does.
    selectedTitle = titles.size() / 100;
    if (shape.sharedBase) sharedStride = std::max<std::size_t>(1, shape.songs / shape.sharedBase);
  }

  // Account folders, nested mostly two or three deep, with the inbox.
  {
    Random random(streamSeed(kFolders));
    std::unordered_set<std::string> seen;
    constexpr std::array<const char*, 9> kTop{"/Albums",   "/Demos",       "/incoming",
                                              "/Sessions", "/Live",        "/Collabs",
                                              "/Archive",  "/Soundtracks", "/Samples"};
    for (const char* top : kTop) {
      if (folders.size() < shape.folders) addUnique(folders, seen, top);
    }
    while (folders.size() < shape.folders) {
      std::string parent;
      if (!random.chance(0.03)) {
        const double p = random.unit();
        const std::size_t target = p < 0.3 ? 1 : p < 0.7 ? 2 : p < 0.9 ? 3 : 5;
        parent = folders[random.below(folders.size())];
        while (depth(parent) > target) parent = parentOf(parent);
      }
      addUnique(folders, seen, parent + "/" + names::folderName(random, titles));
    }
  }

  // Final folders: the first few among the deepest, the rest anywhere
  // outside the inbox.
  {
    Random random(streamSeed(kFinals));
    std::vector<std::size_t> eligible;
    for (std::size_t k = 0; k < folders.size(); ++k) {
      if (folders[k].rfind("/incoming", 0) != 0) eligible.push_back(k);
    }
    std::stable_sort(eligible.begin(), eligible.end(), [&](std::size_t a, std::size_t b) {
      return depth(folders[a]) > depth(folders[b]);
    });
    const std::size_t wanted = std::min(shape.finals, eligible.size());
    const std::size_t deepest = std::max<std::size_t>(1, eligible.size() / 100);
    const std::size_t deepPicks = std::min({std::size_t{3}, wanted, deepest});
    std::unordered_set<std::size_t> chosen;
    while (chosen.size() < deepPicks) {
      const std::size_t k = eligible[random.below(deepest)];
      if (chosen.insert(k).second) finals.push_back(folders[k]);
    }
    while (chosen.size() < wanted) {
      const std::size_t k = eligible[random.below(eligible.size())];
      if (chosen.insert(k).second) finals.push_back(folders[k]);
    }
  }

  // Local folders: a few shown ones that hold a tenth of all uploads, and
  // many more that hold the rest.
  {
    Random random(streamSeed(kLocal));
    std::unordered_set<std::string> seen;
    const std::size_t count = std::max(shape.shown + 20, shape.uploads / 60);
    while (local.size() < count) addUnique(local, seen, names::localFolder(random, titles));
    shown.assign(local.begin(), local.begin() + static_cast<std::ptrdiff_t>(shape.shown));
  }

  selected = shown.front() + titles[selectedTitle] + " v3.wav";
  selectedSongPath = "/" + titles[selectedTitle] + ".wav";
  for (std::size_t j = 0; j < shape.songs; ++j) {
    SongDraw draw = song(j);
    if (draw.title == selectedTitle) {
      selectedSongPath = std::move(draw.path);
      break;
    }
  }
  for (std::size_t i = 1; i < shape.uploads && busy.size() < 3; ++i) {
    std::string file = upload(i).file;
    if (file != selected) busy.push_back(std::move(file));
  }
}

Account::Plan::SongDraw Account::Plan::song(std::size_t j) const {
  Random random(streamSeed(kSongs, j));
  SongDraw draw;
  if (sharedStride && j % sharedStride == 0 && j / sharedStride < shape.sharedBase) {
    draw.title = selectedTitle;
  } else {
    // Skewed: a few titles have hundreds of songs, most have a handful.
    const double u = random.unit();
    draw.title = std::min(titles.size() - 1, static_cast<std::size_t>(u * u * titles.size()));
  }
  draw.extension = names::extension(random);
  draw.name = titles[draw.title] + names::decoration(random) + draw.extension;
  const std::string folder = random.chance(0.08) ? "" : folders[random.below(folders.size())];
  draw.path = folder + "/" + draw.name;
  return draw;
}

Account::Plan::UploadDraw Account::Plan::upload(std::size_t i) const {
  if (i == 0) return {selected, selectedSongPath};
  Random random(streamSeed(kUploads, i));
  // Uploads that saves add are new files in shown folders, so that every
  // save changes badges the host can see.
  const bool added = i >= shape.uploads;
  // Uploaded again: the same file as a recent entry.
  if (random.chance(0.01) && !added) {
    return upload(i - 1 - random.below(std::min<std::size_t>(i, 50)));
  }
  const std::string& folder = added || random.chance(shape.shownShare)
                                  ? local[random.below(shape.shown)]
                                  : local[shape.shown + random.below(local.size() - shape.shown)];
  const SongDraw song = this->song(random.below(shape.songs));
  const double p = random.unit();
  std::string name;
  if (p < 0.35) {
    const std::size_t track = 1 + i % 99;
    name = track < 10 ? "0" : "";
    name += std::to_string(track);
    name += ' ';
    name += song.name;
  } else if (p < 0.65) {
    name = song.name;
  } else if (p < 0.85) {
    name = titles[song.title] + " take " + std::to_string(i % 1000) + song.extension;
  } else {
    name = titles[song.title] + " (" + std::to_string(1 + i % 50) + ")" + song.extension;
  }
  return {folder + name, song.path};
}

void Account::Plan::writeSong(Writer& w, std::size_t j) const {
  const SongDraw draw = song(j);
  Random random(streamSeed(kSongFields, j));
  w.beginObject();
  const bool unknownFirst = random.chance(0.01);
  if (unknownFirst) unknownObject(w);
  w.key("path");
  w.string(draw.path);
  w.key("name");
  w.string(draw.name);
  w.key("at");
  w.number(stamp(random));
  optionalField(w, random, "link", 0.6, 0.1,
                [&] { w.string("https://orvalune.example/s/" + names::base62(random, 10)); });
  optionalField(w, random, "size", 0.5, 0.1, [&] { w.integer(fileSize(random)); });
  optionalField(w, random, "sha", 0.4, 0.05, [&] { w.string(names::sha(random)); });
  optionalField(w, random, "crc", 0.4, 0.05,
                [&] { w.unsignedInteger(random.next() & 0xFFFFFFFFu); });
  if (!unknownFirst && random.chance(0.01)) unknownObject(w);
  w.endObject();
}

void Account::Plan::writeUpload(Writer& w, std::size_t i, std::uint32_t variant) const {
  const UploadDraw draw = upload(i);
  Random random(streamSeed(kUploadFields, i));
  w.beginObject();
  const bool unknownFirst = random.chance(0.01);
  if (unknownFirst) unknownObject(w);
  w.key("file");
  w.string(draw.file);
  w.key("size");
  w.integer(fileSize(random));
  const double mtime = stamp(random);
  w.key("mtime");
  w.number(mtime);
  w.key("path");
  w.string(draw.songPath);
  w.key("link");
  w.string("https://orvalune.example/s/" + names::base62(random, 10));
  w.key("at");
  w.number(mtime + static_cast<double>(random.below(2'592'000)) + 0.25);
  // Each save makes a different one in a hundred of the first uploads stale.
  const bool flipped = variant > 0 && i != 0 && i < shape.uploads &&
                       mix(streamSeed(kStaleFlip, i), variant) % 100 == 0;
  const double p = random.unit();
  if (flipped) {
    w.key("stale"), w.boolean(true);
  } else if (i != 0 && p < 0.05) {
    w.key("stale"), w.boolean(true);
  } else if (i != 0 && p < 0.08) {
    w.key("stale"), w.boolean(false);
  } else if (i != 0 && p < 0.10) {
    w.key("stale"), w.null();
  }
  if (!unknownFirst && random.chance(0.01)) unknownObject(w);
  w.endObject();
}

Account::Account(Shape shape) : plan_(std::make_unique<Plan>(std::move(shape))) {}
Account::~Account() = default;
Account::Account(Account&&) noexcept = default;
Account& Account::operator=(Account&&) noexcept = default;

const Shape& Account::shape() const { return plan_->shape; }
const std::vector<std::string>& Account::shownFolders() const { return plan_->shown; }
const std::string& Account::selectedFile() const { return plan_->selected; }

std::string Account::json(std::uint32_t variant) const {
  const Plan& plan = *plan_;
  const Shape& shape = plan.shape;
  const std::size_t uploadsPerSave = std::max<std::size_t>(1, shape.uploads / 2000);
  const std::size_t songsPerSave = std::max<std::size_t>(1, shape.songs / 2000);
  Writer w;
  w.beginObject();
  w.key("revision");
  w.integer(variant);
  w.key("signedIn");
  w.boolean(true);
  w.key("pro");
  w.boolean(shape.songs >= 2000);
  w.key("folders");
  w.beginArray();
  for (const auto& folder : plan.folders) w.string(folder);
  for (std::uint32_t k = 1; k <= variant; ++k) w.string("/Sessions/Save " + std::to_string(k));
  w.endArray();
  w.key("finals");
  if (plan.finals.empty()) {
    w.null();
  } else {
    w.beginArray();
    for (const auto& folder : plan.finals) w.string(folder);
    w.endArray();
  }
  w.key("songs");
  w.beginArray();
  for (std::size_t j = 0; j < shape.songs + variant * songsPerSave; ++j) plan.writeSong(w, j);
  w.endArray();
  w.key("account");
  w.beginObject();
  w.key("id");
  w.string("acct-0001");
  w.key("plan");
  w.string("studio");
  w.key("quota");
  w.beginArray();
  w.integer(123'456'789);
  w.number(1e12);
  w.endArray();
  w.endObject();
  w.key("uploads");
  w.beginArray();
  for (std::size_t i = 0; i < shape.uploads + variant * uploadsPerSave; ++i) {
    plan.writeUpload(w, i, variant);
  }
  w.endArray();
  w.key("busy");
  w.beginArray();
  for (const auto& file : plan.busy) w.string(file);
  w.endArray();
  // A language in the middle sizes, null in the large ones, none in the
  // small ones.
  if (shape.uploads >= 10'000) {
    w.key("lang");
    w.null();
  } else if (shape.uploads >= 1'000) {
    w.key("lang");
    w.string("en");
  }
  w.endObject();
  return w.take();
}

}  // namespace ov::synth
