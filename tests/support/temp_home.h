// A throwaway home directory for one test: HOME points into it, so the
// group container and everything in it lie there, and it goes when the
// test ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ov::testing {

class TempHome {
 public:
  /// A new home in `base`, by default the system's folder for temporary
  /// files.
  explicit TempHome(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::random_device random;
    root_ = base / ("ov-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(root_);
    if (const char* old = ::getenv("HOME")) previous_ = old;
    ::setenv("HOME", root_.c_str(), 1);
  }

  ~TempHome() {
    if (previous_)
      ::setenv("HOME", previous_->c_str(), 1);
    else
      ::unsetenv("HOME");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return root_; }

  /// A file manager's module in a test reads what a user's session gives
  /// it: the data, settings and caches folders, here inside this home, and
  /// the locale, here C.UTF-8 whatever the machine's.
  void holdTheUsersFolders() const {
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
  }

  /// The group container inside this home.
  std::filesystem::path container() const {
    return root_ / "Library" / "Group Containers" / "ORVALUNE01.org.orvalune.app";
  }

  /// Writes a file (making its folders) and returns its path.
  static std::filesystem::path write(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  static std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  /// The ask files waiting in the container's box, by their contents.
  std::vector<std::string> asks() const {
    std::vector<std::string> out;
    const auto box = container() / "asks";
    if (!std::filesystem::exists(box)) return out;
    for (const auto& entry : std::filesystem::directory_iterator(box)) out.push_back(read(entry.path()));
    return out;
  }

 private:
  std::filesystem::path root_;
  std::optional<std::string> previous_;
};

}  // namespace ov::testing
