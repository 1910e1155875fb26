#include "platform/directory_bundle.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/files.h"
#include "platform/format_arguments.h"
#include "platform/no_destructor.h"
#include "platform/plural_rules.h"
#include "platform/service.h"
#include "platform/strings_dict.h"
#include "platform/strings_file.h"

namespace ov::platform {
namespace {

constexpr std::string_view kDevelopmentRegion = "en";
constexpr std::string_view kTable = "Localizable.strings";
constexpr std::string_view kPluralTable = "Localizable.stringsdict";
constexpr std::string_view kFolderType = ".lproj";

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

// Tables read once per process and path.  A missing or malformed table is
// remembered as empty, so every lookup in it shows its key.
template <class Table>
const Table& cached(const std::string& path, std::optional<Table> (*parse)(std::string_view),
                    void (*keepSound)(Table&)) {
  static NoDestructor<std::mutex> mutex;
  static NoDestructor<std::map<std::string, Table>> tables;
  std::lock_guard lock(*mutex);
  auto it = tables->find(path);
  if (it == tables->end()) {
    Table parsed;
    if (auto bytes = shared<FileSystem>().read(path)) {
      if (auto entries = parse(*bytes)) parsed = std::move(*entries);
    }
    keepSound(parsed);
    it = tables->emplace(path, std::move(parsed)).first;
  }
  return it->second;
}

// A translation that takes other arguments than its key (a count lost,
// doubled or of another type) would show the count wrongly, or not at
// all, or a stray "%d": it is dropped, and its key stands in for it.
void keepSoundEntries(StringTable& table) {
  std::erase_if(table,
                [](const auto& entry) { return !sameFormatArguments(entry.first, entry.second); });
}

// The same for plural entries, whose every form must take the key's
// arguments; one unsound form drops the entry, as does a variable that
// is missing or has no form for "other".
void keepSoundPlurals(PluralTable& table) {
  static constexpr std::string_view kCategories[] = {"zero", "one", "two", "few", "many", "other"};
  std::erase_if(table, [](const auto& entry) {
    for (std::string_view category : kCategories) {
      auto format = entry.second.resolve(category, 1);
      if (!format || !sameFormatArguments(entry.first, *format)) return true;
    }
    auto zero = entry.second.resolve("other", 0);
    return !zero || !sameFormatArguments(entry.first, *zero);
  });
}

const StringTable& table(const std::string& path) {
  return cached<StringTable>(path, &parseStringsFile, &keepSoundEntries);
}

const PluralTable& pluralTable(const std::string& path) {
  return cached<PluralTable>(path, &parseStringsDict, &keepSoundPlurals);
}

// Chinese is localised by script ("zh-Hans", "zh-Hant"), but desktops
// name it by region: zh_CN and zh_SG write simplified characters, zh_TW,
// zh_HK and zh_MO traditional ones.  The script's name, or nothing for
// another language.
std::optional<std::string> chineseScript(const std::string& language) {
  std::vector<std::string> parts;
  for (std::size_t pos = 0; pos <= language.size();) {
    std::size_t end = language.find_first_of("_-", pos);
    if (end == std::string::npos) end = language.size();
    parts.push_back(language.substr(pos, end - pos));
    pos = end + 1;
  }
  if (parts.front() != "zh") return std::nullopt;
  std::string script = "Hans";
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string part = parts[i];
    for (char& c : part) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (part == "HANT" || part == "TW" || part == "HK" || part == "MO") script = "Hant";
    if (part == "HANS") script = "Hans";
    if (part == "HANS" || part == "HANT") break;
  }
  return "zh-" + script;
}

// The localisation names a language may be found under, most exact first:
// "de_DE.UTF-8" gives "de_DE", "de-DE" and "de"; "zh_CN" gives "zh_CN",
// "zh-CN", "zh-Hans" and "zh".  A language and region never fall back to
// another region: "pt" is not "pt-BR", as gettext has it.
std::vector<std::string> candidates(std::string language) {
  language = language.substr(0, language.find_first_of(".@"));
  std::vector<std::string> out;
  if (language.empty()) return out;
  out.push_back(language);
  std::string dashed = language;
  std::replace(dashed.begin(), dashed.end(), '_', '-');
  if (dashed != language) out.push_back(dashed);
  if (auto script = chineseScript(language); script && *script != dashed) out.push_back(*script);
  const std::size_t cut = language.find_first_of("_-");
  if (cut != std::string::npos) out.push_back(language.substr(0, cut));
  return out;
}

}  // namespace

DirectoryBundle::DirectoryBundle(std::string root, std::vector<std::string> languages)
    : root_(std::move(root)), languages_(std::move(languages)) {}

DirectoryBundle::DirectoryBundle(std::string root, LocalizationFolder)
    : root_(std::move(root)), localizationFolder_(true) {}

std::vector<std::string> DirectoryBundle::preferredLocalizations() const {
  std::vector<std::string> out;
  if (localizationFolder_) return out;
  auto add = [&](const std::string& name) {
    if (!isPlainName(name) || std::find(out.begin(), out.end(), name) != out.end()) return;
    if (isDirectory(join(root_, name + std::string(kFolderType)))) out.push_back(name);
  };
  for (const auto& language : languages_) {
    for (const auto& name : candidates(language)) add(name);
  }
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

std::optional<std::string> DirectoryBundle::folderPath() const {
  if (localizationFolder_) return root_;
  const auto preferred = preferredLocalizations();
  if (preferred.empty()) return std::nullopt;
  return join(root_, preferred.front() + std::string(kFolderType));
}

std::string DirectoryBundle::lookUp(const std::optional<std::string>& folder,
                                    std::string_view key) const {
  std::string k(key);
  if (folder) {
    const StringTable& entries = table(join(*folder, kTable));
    if (auto it = entries.find(k); it != entries.end()) return it->second;
  }
  return k;
}

std::string DirectoryBundle::localized(std::string_view key, std::string_view) const {
  return lookUp(folderPath(), key);
}

std::string DirectoryBundle::localized(std::string_view key, std::string_view,
                                       std::int64_t count) const {
  const auto folder = folderPath();
  if (folder) {
    const PluralTable& entries = pluralTable(join(*folder, kPluralTable));
    if (auto it = entries.find(std::string(key)); it != entries.end()) {
      // The rules are those of the table's language, which the folder is
      // named after, whatever the user's locale.
      std::string_view name = *folder;
      while (name.ends_with('/')) name.remove_suffix(1);
      name = name.substr(name.rfind('/') + 1);
      if (name.ends_with(kFolderType)) name.remove_suffix(kFolderType.size());
      if (auto format = it->second.resolve(pluralCategory(name, count), count)) return *format;
    }
  }
  return lookUp(folder, key);
}

}  // namespace ov::platform
