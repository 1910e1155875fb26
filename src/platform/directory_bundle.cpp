/*
 * Serves images, other resources and translations from a folder on disk. A lookup picks a table
 * path, from the preferred localisation or from the folder itself, and then searches the parsed
 * table for the key. The choice of localisation is worked out again on each lookup, while parsed
 * tables stay in a cache that all bundles of the process share under a mutex.
 */
#include "platform/directory_bundle.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/files.h"
#include "platform/no_destructor.h"
#include "platform/service.h"
#include "platform/strings_file.h"

namespace ov::platform {
namespace {

constexpr std::string_view kDevelopmentRegion = "en";
constexpr std::string_view kTable = "Localizable.strings";

std::string join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

bool isDirectory(const std::string& path) {
  // Links are resolved first, so that a link to a folder counts as a folder.
  auto& files = shared<FileSystem>();
  auto attributes = files.attributes(files.resolvingSymlinks(path));
  return attributes && attributes->directory;
}

bool exists(const std::string& path) { return shared<FileSystem>().attributes(path).has_value(); }

// A resource name names an item inside the bundle, never a path: a name
// from outside (the state's language) must not lead out of the bundle.
bool isPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// String tables, read once per process and path.  A missing or malformed
// table is remembered as empty, so every lookup in it shows its key.
const StringTable& table(const std::string& path) {
  static NoDestructor<std::mutex> mutex;
  static NoDestructor<std::map<std::string, StringTable>> tables;
  // Held through reading and parsing too, so two threads cannot both load the same table.
  std::lock_guard lock(*mutex);
  auto it = tables->find(path);
  if (it == tables->end()) {
    StringTable parsed;
    if (auto bytes = shared<FileSystem>().read(path)) {
      if (auto entries = parseStringsFile(*bytes)) parsed = std::move(*entries);
    }
    // Entries are never erased or changed afterwards, and a std::map keeps its elements in place
    // on insertion. The returned reference therefore stays valid after the lock is released.
    it = tables->emplace(path, std::move(parsed)).first;
  }
  return it->second;
}

// The localisation names a language may be found under, most exact first:
// "de_DE.UTF-8" gives "de_DE", "de-DE" and "de".
std::vector<std::string> candidates(std::string language) {
  // Cuts off the encoding and modifier; a name with neither is kept whole, since substr accepts
  // npos as a length.
  language = language.substr(0, language.find_first_of(".@"));
  std::vector<std::string> out;
  if (language.empty()) return out;
  out.push_back(language);
  std::string dashed = language;
  std::replace(dashed.begin(), dashed.end(), '_', '-');
  if (dashed != language) out.push_back(dashed);
  // Cuts at the first separator, so "zh-Hant-TW" gives "zh-Hant-TW" and then "zh", with no
  // "zh-Hant" between.
  const std::size_t cut = language.find_first_of("_-");
  if (cut != std::string::npos) out.push_back(language.substr(0, cut));
  return out;
}

}  // namespace

DirectoryBundle::DirectoryBundle(std::string root, std::vector<std::string> languages)
    : root_(std::move(root)), languages_(std::move(languages)) {}

DirectoryBundle::DirectoryBundle(std::string root, LocalizationFolder)
    : root_(std::move(root)), localizationFolder_(true) {}

// Keeps the candidates whose ".lproj" folder exists, in the order of the user's languages. With
// "de_DE" then "fr", and folders for de, fr and en, the result is de, fr, en.
std::vector<std::string> DirectoryBundle::preferredLocalizations() const {
  std::vector<std::string> out;
  // A bundle opened on a localisation folder uses its own table and has no languages to choose
  // from.
  if (localizationFolder_) return out;
  auto add = [&](const std::string& name) {
    // Languages can share a candidate, as "de_DE" and "de_AT" share "de"; the first mention fixes
    // its rank.
    if (!isPlainName(name) || std::find(out.begin(), out.end(), name) != out.end()) return;
    if (isDirectory(join(root_, name + ".lproj"))) out.push_back(name);
  };
  for (const auto& language : languages_) {
    for (const auto& name : candidates(language)) add(name);
  }
  // Comes last, so the development region serves only when no preferred language has a folder.
  add(std::string(kDevelopmentRegion));
  return out;
}

std::optional<std::string> DirectoryBundle::pathForResource(std::string_view name,
                                                            std::string_view type) const {
  // A "/" in the type would lead to another folder just as one in the name would.
  if (!isPlainName(name) || type.find('/') != std::string_view::npos) return std::nullopt;
  std::string file(name);
  if (!type.empty()) {
    file += '.';
    file += type;
  }
  std::string path = join(root_, file);
  if (!exists(path)) return std::nullopt;
  return path;
}

std::shared_ptr<const Bundle> DirectoryBundle::open(const std::string& path) const {
  if (!isDirectory(path)) return nullptr;
  // Uses `new` because std::make_shared cannot reach the private constructor. The tag argument
  // selects that constructor, which leaves the languages empty.
  return std::shared_ptr<const Bundle>(new DirectoryBundle(path, LocalizationFolder{}));
}

std::optional<Image> DirectoryBundle::image(std::string_view name) const {
  auto path = pathForResource(name, "png");
  if (!path) return std::nullopt;
  return Image{std::string(name), *path};
}

std::optional<std::string> DirectoryBundle::tablePath() const {
  if (localizationFolder_) return join(root_, kTable);
  // Only the best localisation is used: a key missing from its table shows as the key, even if a
  // later localisation translates it.
  const auto preferred = preferredLocalizations();
  if (preferred.empty()) return std::nullopt;
  return join(join(root_, preferred.front() + ".lproj"), kTable);
}

std::string DirectoryBundle::localized(std::string_view key, std::string_view) const {
  const std::string k(key);
  if (auto path = tablePath()) {
    const StringTable& entries = table(*path);
    if (auto it = entries.find(k); it != entries.end()) return it->second;
  }
  return k;
}

}  // namespace ov::platform
