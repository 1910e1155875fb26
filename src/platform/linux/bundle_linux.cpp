// The main bundle on Linux: a resources folder, by default the one installed
// beside the program, and the user's languages from the locale environment.
#include <stdlib.h>
#include <unistd.h>

#include <climits>

#include "platform/directory_bundle.h"
#include "platform/files.h"
#include "platform/no_destructor.h"
#include "platform/service.h"

namespace ov::platform {
namespace {

std::string executableDirectory() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/'));
}

// The resources sit at share/orvalune-finder/resources beside bin/, both in
// an installation and in the build tree.
std::string resourcesFolder() {
  static const NoDestructor<std::string> folder([] {
    const std::string dir = executableDirectory();
    const std::string installed = dir + "/../share/orvalune-finder/resources";
    auto attributes =
        shared<FileSystem>().attributes(shared<FileSystem>().resolvingSymlinks(installed));
    if (attributes && attributes->directory) return installed;
    return dir + "/resources";
  }());
  return *folder;
}

std::string variable(const char* name) {
  const char* value = ::getenv(name);
  return value ? value : "";
}

// The languages of the user's messages in the usual precedence: LC_ALL,
// then LC_MESSAGES, then LANG decide the locale; LANGUAGE, a list, comes
// first unless that locale is the plain C one, which means no translation.
std::vector<std::string> userLanguages() {
  std::string locale = variable("LC_ALL");
  if (locale.empty()) locale = variable("LC_MESSAGES");
  if (locale.empty()) locale = variable("LANG");
  const bool plain =
      locale.empty() || locale == "C" || locale.starts_with("C.") || locale == "POSIX";
  std::vector<std::string> out;
  if (!plain) {
    const std::string list = variable("LANGUAGE");
    std::size_t pos = 0;
    while (pos <= list.size()) {
      std::size_t end = list.find(':', pos);
      if (end == std::string::npos) end = list.size();
      if (end > pos) out.push_back(list.substr(pos, end - pos));
      pos = end + 1;
    }
    out.push_back(locale);
  }
  return out;
}

}  // namespace

std::shared_ptr<const Bundle> ResourcesMainBundle::get() {
  return std::make_shared<DirectoryBundle>(folder_, userLanguages());
}

template <>
MainBundle& platformDefault<MainBundle>() {
  static NoDestructor<ResourcesMainBundle> bundle(resourcesFolder());
  return *bundle;
}

}  // namespace ov::platform
