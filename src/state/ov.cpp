#include "state/ov.h"

#include "build_config.h"
#include "platform/files.h"
#include "platform/service.h"
#include "platform/text.h"
#include "state/account_path.h"

namespace ov::OV {

std::string_view group() {
  static const std::string value = std::string(ORVALUNE_TEAM) + "." + ORVALUNE_APP_ID;
  return value;
}

std::string_view changed() {
  static const std::string value = std::string(ORVALUNE_APP_ID) + ".changed";
  return value;
}

std::string_view look() {
  static const std::string value = std::string(ORVALUNE_APP_ID) + ".look";
  return value;
}

const std::unordered_set<std::string>& audio() {
  static const std::unordered_set<std::string> value{"wav", "mp3", "aif", "aiff", "flac",
                                                     "m4a", "aac", "ogg", "opus"};
  return value;
}

std::string home() {
  auto& files = platform::shared<platform::FileSystem>();
  if (auto container = files.groupContainer(group())) return *container;
  return appendingComponent(files.homeDirectory(),
                            "Library/Group Containers/" + std::string(group()));
}

std::string looking() { return appendingComponent(home(), "looking.json"); }

bool isAudio(const platform::FileUrl& url) {
  return audio().count(platform::text::lower(url.pathExtension())) != 0;
}

bool inInbox(std::string_view path) {
  const std::string lowered = platform::text::lower(path);
  return platform::text::equivalent(lowered, "/incoming") ||
         platform::text::hasPrefix(lowered, "/incoming/");
}

}  // namespace ov::OV
