#include "dolphin/dolphin_urls.h"

#include <QFile>
#include <QHash>

#include <filesystem>
#include <optional>
#include <string>

namespace ov::dolphin {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The names of one folder by the text Qt reads them as, each with its bytes,
// or none when several read the same.  Dolphin asks for the items of one
// folder after another: the last folder read is kept while its date stays,
// so that a folder of many such names is read once, not once a name.
// Main thread only.
struct FolderNames {
  std::string folder;
  std::filesystem::file_time_type date;
  QHash<QString, std::optional<std::string>> names;
};

const FolderNames* namesOf(const std::string& folder) {
  static FolderNames* kept = new FolderNames;
  std::error_code failed;
  const auto date = std::filesystem::last_write_time(folder, failed);
  if (failed) return nullptr;
  if (kept->folder == folder && kept->date == date) return kept;
  FolderNames read{folder, date, {}};
  for (std::filesystem::directory_iterator entry(folder, failed), end; !failed && entry != end;
       entry.increment(failed)) {
    const std::string name = entry->path().filename().native();
    const QString shown = QFile::decodeName(QByteArray(name.data(), static_cast<int>(name.size())));
    // Only names that read with U+FFFD are looked for.
    if (!shown.contains(QChar(kReplacement))) continue;
    const auto found = read.names.find(shown);
    if (found == read.names.end()) {
      read.names.insert(shown, name);
    } else {
      found.value().reset();
    }
  }
  if (failed) return nullptr;
  *kept = std::move(read);
  return kept;
}

// The one name in `folder` that Qt reads as `shown`, or nothing: none, or
// several that read the same.
std::optional<std::string> ownName(const std::string& folder, const QString& shown) {
  const FolderNames* names = namesOf(folder.empty() ? "/" : folder);
  if (!names) return std::nullopt;
  const auto found = names->names.constFind(shown);
  return found == names->names.constEnd() ? std::nullopt : found.value();
}

// The path's bytes as the file system has them.  Only names that Qt could
// not read hold U+FFFD, and are looked for; a name with a U+FFFD of its
// own is found the same way.
std::optional<std::string> ownPath(const QString& path) {
  if (!path.contains(QChar(kReplacement))) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  std::string resolved;
  for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part.contains(QChar(kReplacement))) {
      auto name = ownName(resolved, part);
      if (!name) return std::nullopt;
      resolved += '/' + *name;
    } else {
      resolved += '/' + QFile::encodeName(part).toStdString();
    }
  }
  return resolved.empty() ? "/" : resolved;
}

}  // namespace

std::optional<platform::FileUrl> fileUrl(const QUrl& item, bool folder) {
  if (!item.isLocalFile()) return std::nullopt;
  const QString local = item.toLocalFile();
  if (!local.startsWith(QLatin1Char('/'))) return std::nullopt;
  auto path = ownPath(local);
  if (!path) return std::nullopt;
  return platform::FileUrl::fromPath(*path, folder);
}

QUrl itemUrl(const platform::FileUrl& url) {
  return QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(url.path())));
}

}  // namespace ov::dolphin
