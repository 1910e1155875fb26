#include "dolphin/dolphin_urls.h"

#include <QFile>

#include <filesystem>
#include <string>

namespace ov::dolphin {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The one name in `folder` that Qt reads as `shown`, or nothing: none, or
// several that read the same.
std::optional<std::string> ownName(const std::string& folder, const QString& shown) {
  std::optional<std::string> found;
  std::error_code failed;
  for (std::filesystem::directory_iterator entry(folder.empty() ? "/" : folder, failed), end;
       !failed && entry != end; entry.increment(failed)) {
    const std::string& name = entry->path().filename().native();
    if (QFile::decodeName(QByteArray(name.data(), static_cast<int>(name.size()))) !=
        shown) {
      continue;
    }
    if (found) return std::nullopt;
    found = name;
  }
  if (failed) return std::nullopt;
  return found;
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
