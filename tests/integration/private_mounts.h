// File systems that a test mounts for itself, in a mount namespace of the
// test process's own: no mount is seen outside it, and all of them go with
// the process however it ends.  Needs root.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace ov::testing {

/// Moves this process (and the children it starts from now on) into a
/// private mount namespace.  Empty when that worked, else why not: the
/// text of a skip message.
std::string enterPrivateMounts();

/// A file system mounted over a folder for as long as the object lives.
class Mount {
 public:
  /// An empty tmpfs of `bytes` bytes; nothing on failure.
  static std::unique_ptr<Mount> tmpfs(const std::filesystem::path& folder, std::size_t bytes);
  /// The folder itself, read-only; nothing on failure.
  static std::unique_ptr<Mount> readOnly(const std::filesystem::path& folder);

  ~Mount();
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

 private:
  explicit Mount(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path folder_;
};

}  // namespace ov::testing
