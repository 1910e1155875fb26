// The records of the shared state: songs on the account and uploaded files.
// Their texts belong to the state that holds them (see Text).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_url.h"
#include "state/text.h"

namespace ov {

/// One song on the account.
struct Song {
  Text path;      // account path; its parent is the song's folder
  Text name;      // matched against local file names
  double at = 0;  // songs are ordered by it, largest first
  std::optional<Text> link;
  std::optional<std::int64_t> size;
  std::optional<Text> sha;
  std::optional<std::uint32_t> crc;

  friend bool operator==(const Song&, const Song&) = default;
};

/// One local file known to be on the service.
struct Upload {
  Text file;  // absolute local path, the key of every lookup
  std::int64_t size = 0;
  double mtime = 0;  // seconds since 1970 when it was uploaded
  Text path;         // account path of the song it became
  Text link;
  double at = 0;
  std::optional<bool> stale;

  friend bool operator==(const Upload&, const Upload&) = default;

  /// Whether the file at `url` is the very file this entry recorded: the
  /// same path, and on disk (links resolved) the same size and a
  /// modification time less than a second away.
  bool matches(const platform::FileUrl& url) const;
};

}  // namespace ov
