// Items of the wrong kind that a hostile or unlucky machine puts where a
// program expects a regular file: each would hang a reader that opens it
// blindly, feed it without end, or make it read far more than it should.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

namespace ov::testing {

struct HostileItem {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;
};

/// A FIFO without a writer, a link to /dev/zero, a dangling link, a folder,
/// and a sparse file of `bigBytes` bytes (past the reader's limit).
inline std::vector<HostileItem> hostileItems(std::uintmax_t bigBytes) {
  namespace fs = std::filesystem;
  return {
      {"FIFO",
       [](const fs::path& p) {
         if (::mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
       }},
      {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"dangling link", [](const fs::path& p) { fs::create_symlink("/nowhere/at/all", p); }},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"sparse file",
       [bigBytes](const fs::path& p) {
         std::ofstream(p, std::ios::binary).flush();
         fs::resize_file(p, bigBytes);
       }},
  };
}

}  // namespace ov::testing
