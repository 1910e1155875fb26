#include "dolphin/dolphin_urls.h"

#include <QFile>

namespace ov::dolphin {

std::optional<platform::FileUrl> fileUrl(const QUrl& item, bool folder) {
  if (!item.isLocalFile()) return std::nullopt;
  // The bytes of the path as the file system has them.
  const QByteArray path = QFile::encodeName(item.toLocalFile());
  if (!path.startsWith('/')) return std::nullopt;
  return platform::FileUrl::fromPath(std::string_view(path.constData(), path.size()), folder);
}

QUrl itemUrl(const platform::FileUrl& url) {
  return QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(url.path())));
}

}  // namespace ov::dolphin
