// Opening URLs with the application the user registered for their scheme.
#pragma once

#include <string>

namespace ov::platform {

class Workspace {
 public:
  virtual ~Workspace() = default;

  /// Asks the system to open `url` with the handler of its scheme, starting
  /// it if needed; true when that worked.  Never runs a shell.
  virtual bool open(const std::string& url) = 0;
};

}  // namespace ov::platform
