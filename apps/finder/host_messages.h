// The messages a driver sends the stand-in host, one JSON object a line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/file_url.h"

namespace ov::apps {

struct Begin {
  platform::FileUrl url;
};
struct End {
  platform::FileUrl url;
};
struct Badge {
  platform::FileUrl url;
};
struct MenuRequest {
  std::int64_t kind;
  std::optional<std::vector<platform::FileUrl>> selection;
};
struct Run {
  std::int64_t tag;
};
/// Answered once everything before it has run; the id comes back as sent
/// (a JSON string or number, kept as its JSON text).
struct Sync {
  std::string idJson;
};

/// Answered at once, without waiting for pending work: shows that the main
/// loop is free.
struct Ping {};

using HostMessage = std::variant<Begin, End, Badge, MenuRequest, Run, Sync, Ping>;

/// Reads one line; nothing, with the reason in `error`, when it is not one
/// of the messages.
std::optional<HostMessage> readHostMessage(std::string_view line, std::string& error);

}  // namespace ov::apps
