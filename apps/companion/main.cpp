// orvalune-companion: the companion app's side of the shared container, for
// scripts, tests and the companion app's developers.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "asks/ask.h"
#include "common/output.h"
#include "companion/commands.h"
#include "platform/notifications.h"
#include "platform/service.h"
#include "state/ov.h"

namespace {

using ov::companion::kProgram;

constexpr const char* kUsage =
    "usage: orvalune-companion home | save [FILE] | post changed|look | listen |\n"
    "                          take URL [--log FILE] | register";

// The synopsis of the manual page.
constexpr const char* kHelp =
    "usage: orvalune-companion home\n"
    "       orvalune-companion save [FILE]\n"
    "       orvalune-companion post changed|look\n"
    "       orvalune-companion listen\n"
    "       orvalune-companion take URL [--log FILE]\n"
    "       orvalune-companion register\n"
    "       orvalune-companion --help\n";

// Returns the failing exit status itself, so a caller can report and leave in one statement:
// return fail(...).
int fail(const std::string& message) {
  ov::apps::complain(kProgram, message);
  return 1;
}

// Takes exactly one word and only posts the notification; no state is read or written here.
int post(const std::vector<std::string>& args) {
  if (args.size() != 1 || (args[0] != "changed" && args[0] != "look")) {
    return fail("post: say \"changed\" or \"look\"");
  }
  const auto name = args[0] == "changed" ? ov::OV::changed() : ov::OV::look();
  ov::platform::shared<ov::platform::NotificationCenter>().post(std::string(name));
  return 0;
}

// Appends one line with a single write, so that handlers started at the
// same time never interleave their lines.
bool appendLine(const std::string& file, const std::string& text) {
  // O_APPEND places each write at the current end of the file, even when another process has just
  // added to it. A log created here is readable and writable by its owner alone.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string line = text + "\n";
  const ssize_t written = ::write(fd, line.data(), line.size());
  // Closed before the result is judged, so the descriptor is released after a failed write too. A
  // short write or a failing close counts as a failure.
  const bool closed = ::close(fd) == 0;
  return written == static_cast<ssize_t>(line.size()) && closed;
}

int take(const std::vector<std::string>& args) {
  std::optional<std::string> log;
  // The option is accepted only after the URL: "URL --log FILE" is three arguments, while "URL
  // --log" is two and is refused.
  if (args.size() == 3 && args[1] == "--log") {
    log = args[2];
  } else if (args.size() != 1) {
    return fail("take: say the run URL, and optionally --log FILE");
  }
  // Taking an ask removes it from the box, so the arguments are checked first: a mistyped command
  // leaves the ask there for another try.
  auto ask = ov::Ask::take(args[0]);
  if (!ask) return fail("take: no fresh ask for " + args[0]);
  const std::string url = ask->url();
  // With a log, success prints nothing; the URL goes to standard output only without one or when
  // appending fails.
  if (log) {
    if (!appendLine(*log, url)) {
      // The ask is out of the box now: print it rather than lose it.
      std::printf("%s\n", url.c_str());
      return fail("take: cannot append to " + *log + ": " + std::strerror(errno));
    }
    return 0;
  }
  std::printf("%s\n", url.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail(kUsage);
  const std::string command = argv[1];
  // The check above guarantees argv + 2 is at most argv + argc; with a command alone the range is
  // empty.
  const std::vector<std::string> args(argv + 2, argv + argc);
  if ((command == "--help" || command == "-h") && args.empty()) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (command == "home" && args.empty()) {
    std::printf("%s\n", ov::OV::home().c_str());
    return 0;
  }
  // save, post and take check their own arguments; the other commands match only without any, so
  // "home extra" ends at the usage message.
  if (command == "save") return ov::companion::save(args);
  if (command == "post") return post(args);
  if (command == "listen" && args.empty()) return ov::companion::listen(args);
  if (command == "take") return take(args);
  if (command == "register" && args.empty()) return ov::companion::registerHandler(args);
  return fail(kUsage);
}
