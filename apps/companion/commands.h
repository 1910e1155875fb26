// The commands of orvalune-companion.  Each returns the exit status and
// reports a refusal as one line on standard error.
#pragma once

#include <string>
#include <vector>

namespace ov::companion {

inline constexpr const char* kProgram = "orvalune-companion";

/// save [FILE]: reads a state from FILE or standard input by the rules of the
/// state file and saves it; an invalid state is refused and nothing written.
/// A state file that cannot be written (a full or read-only file system) is
/// reported and fails the command; the old file stays, and the change is
/// announced all the same.
int save(const std::vector<std::string>& args);

/// listen: a JSON line for each change or look notification, until killed.
int listen(const std::vector<std::string>& args);

/// register: makes this program the user's handler of the "orvalune" scheme,
/// taking asks into a log in the container.
int registerHandler(const std::vector<std::string>& args);

}  // namespace ov::companion
