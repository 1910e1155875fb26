// Dolphin's item URLs and the extension's file URLs.
#pragma once

#include <QUrl>

#include <optional>

#include "platform/file_url.h"

namespace ov::dolphin {

/// The file URL of a local item, a folder's ending in "/"; nothing for
/// items of other schemes (trash, search, remote places).  Dolphin knows a
/// name that is not UTF-8 only as text with U+FFFD for each byte it could
/// not read: such a name is looked for among its folder's own names, and
/// with no one name that reads the same, there is no URL (another file's
/// would be wrong).
std::optional<platform::FileUrl> fileUrl(const QUrl& item, bool folder);

/// The URL by which Dolphin knows the item: its path, without the "/" that
/// ends a folder URL.
QUrl itemUrl(const platform::FileUrl& url);

}  // namespace ov::dolphin
