#include "state/ov.h"

#include "build_config.h"
#include "platform/files.h"
#include "platform/no_destructor.h"
#include "platform/service.h"
#include "platform/text.h"
#include "state/account_path.h"

namespace ov::OV {
namespace {

// Both the set from audio() and the scan in isAudio() read this list; entries must be lower case,
// because extensions are lowered before they are compared.
constexpr std::string_view kAudio[] = {"wav", "mp3", "aif", "aiff", "flac",
                                       "m4a", "aac", "ogg", "opus"};

}  // namespace

std::string_view group() {
  static const platform::NoDestructor<std::string> value(std::string(ORVALUNE_TEAM) + "." +
                                                         ORVALUNE_APP_ID);
  return *value;
}

std::string_view changed() {
  static const platform::NoDestructor<std::string> value(std::string(ORVALUNE_APP_ID) + ".changed");
  return *value;
}

std::string_view look() {
  static const platform::NoDestructor<std::string> value(std::string(ORVALUNE_APP_ID) + ".look");
  return *value;
}

const std::unordered_set<std::string>& audio() {
  static const platform::NoDestructor<std::unordered_set<std::string>> value([] {
    std::unordered_set<std::string> set;
    for (std::string_view extension : kAudio) set.emplace(extension);
    return set;
  }());
  return *value;
}

std::string home() {
  auto& files = platform::shared<platform::FileSystem>();
  // Without a container from the system, the path is built by hand under the home directory from
  // the same group name.
  if (auto container = files.groupContainer(group())) return *container;
  return appendingComponent(files.homeDirectory(),
                            "Library/Group Containers/" + std::string(group()));
}

std::string looking() { return appendingComponent(home(), "looking.json"); }

std::string lookingLists() { return appendingComponent(home(), "looking.d"); }

bool isAudio(const platform::FileUrl& url) { return isAudioExtension(url.pathExtensionView()); }

bool isAudioExtension(std::string_view extension) {
  // The audio extensions are short and ASCII: a longer one, or one with
  // letters beyond ASCII whose lower case might be ASCII, takes the long way.
  char lowered[8];
  if (extension.size() <= sizeof lowered) {
    bool ascii = true;
    for (std::size_t i = 0; i < extension.size(); ++i) {
      const char c = extension[i];
      ascii = ascii && static_cast<unsigned char>(c) < 0x80;
      lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    if (ascii) {
      const std::string_view key(lowered, extension.size());
      for (std::string_view audio : kAudio) {
        if (audio == key) return true;
      }
      return false;
    }
  }
  return audio().count(platform::text::lower(extension)) != 0;
}

bool inInbox(std::string_view path) {
  // Nearly every path begins with ten ASCII characters.  Then the first
  // nine, lower-cased, decide, unless they are the inbox's and a character
  // beyond ASCII follows that may attach to the tenth: none of theirs can
  // compose with what comes after them.
  constexpr std::string_view kInbox = "/incoming";
  if (path.size() >= kInbox.size() + 1) {
    bool ascii = true, same = true;
    for (std::size_t i = 0; i <= kInbox.size(); ++i) {
      const char c = path[i];
      ascii = ascii && static_cast<unsigned char>(c) < 0x80;
      if (i < kInbox.size()) same = same && (c >= 'A' && c <= 'Z' ? c + 32 : c) == kInbox[i];
    }
    if (ascii && !same) return false;
    if (ascii && path[kInbox.size()] != '/') return false;
    if (ascii && (path.size() == kInbox.size() + 1 ||
                  static_cast<unsigned char>(path[kInbox.size() + 1]) < 0x80)) {
      return true;
    }
  }
  const std::string lowered = platform::text::lower(path);
  return platform::text::equivalent(lowered, "/incoming") ||
         platform::text::hasPrefix(lowered, "/incoming/");
}

}  // namespace ov::OV
