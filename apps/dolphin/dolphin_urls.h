// Dolphin's item URLs and the extension's file URLs.
#pragma once

#include <QUrl>

#include <optional>

#include "platform/file_url.h"

namespace ov::dolphin {

/// The file URL of a local item, a folder's ending in "/"; nothing for
/// items of other schemes (trash, search, remote places).
std::optional<platform::FileUrl> fileUrl(const QUrl& item, bool folder);

/// The URL by which Dolphin knows the item: its path, without the "/" that
/// ends a folder URL.
QUrl itemUrl(const platform::FileUrl& url);

}  // namespace ov::dolphin
