// save: a state from a file or standard input, checked, then saved.
#include <cstdio>
#include <iostream>
#include <iterator>

#include "common/output.h"
#include "companion/commands.h"
#include "platform/files.h"
#include "platform/notifications.h"
#include "platform/service.h"
#include "state/ov.h"
#include "state/state_json.h"

namespace ov::companion {

int save(const std::vector<std::string>& args) {
  if (args.size() > 1) {
    apps::complain(kProgram, "save: say at most one file");
    return 1;
  }
  std::optional<std::string> bytes;
  if (args.empty() || args[0] == "-") {
    bytes = std::string(std::istreambuf_iterator<char>(std::cin), {});
    if (std::cin.bad()) bytes.reset();
  } else {
    bytes = platform::shared<platform::FileSystem>().read(args[0]);
  }
  if (!bytes) {
    apps::complain(kProgram, "save: cannot read " + (args.empty() ? "standard input" : args[0]));
    return 1;
  }
  std::string where;
  auto state = decodeState(*bytes, &where);
  if (!state) {
    apps::complain(kProgram, "save: not a valid state: " + where);
    return 1;
  }
  // As save() does it, with the outcome of the write kept: the change
  // notification goes out either way, and a failed write is the user's to
  // know.
  std::string why;
  const bool written = state->write(&why);
  platform::shared<platform::NotificationCenter>().post(std::string(OV::changed()));
  if (!written) {
    apps::complain(kProgram, "save: cannot write " + SharedState::url() + ": " + why);
    return 1;
  }
  return 0;
}

}  // namespace ov::companion
