/*
 * Makes a throwaway home directory and swaps state files inside it. Spares are written and dated
 * ahead of time beside the container, so that putting one in place costs only a link and a rename,
 * however large the state is. A slot must be kept before it is installed, and the container must
 * exist by then, which the constructor sees to.
 */
#include "support/bench_home.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "state/ov.h"

namespace ov::bench {

BenchHome::BenchHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ov-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a directory for " + pattern);
  // mkdtemp has replaced the X's in the pattern by now, so this is the real directory name.
  root_ = pattern;
  std::filesystem::create_directories(container());
}

BenchHome::~BenchHome() {
  // With an error code remove_all reports failure instead of throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void BenchHome::use() const { ::setenv("HOME", root_.c_str(), 1); }

std::filesystem::path BenchHome::container() const {
  return root_ / "Library" / "Group Containers" / std::string(OV::group());
}

std::filesystem::path BenchHome::stateFile() const { return container() / "state.json"; }

std::filesystem::path BenchHome::spare(std::uint32_t slot) const {
  return root_ / ("state-" + std::to_string(slot) + ".json");
}

void keepStateFile(const std::filesystem::path& spare, std::uint32_t slot, std::string_view bytes) {
  {
    // The inner block closes the stream before the dates are set, since a later write would move
    // the modification time again.
    std::ofstream out(spare, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + spare.string());
  }
  // Dates a second apart per slot: the extension reloads when the date of
  // the state file differs from the one it loaded.
  const timespec times[2] = {{1'700'000'000 + slot, 0}, {1'700'000'000 + slot, 0}};
  // Sets access and modification time alike: slot 2 gets 1'700'000'002.
  if (::utimensat(AT_FDCWD, spare.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot date " + spare.string());
  }
}

void installStateFile(const std::filesystem::path& spare, const std::filesystem::path& stateFile) {
  // link() fails on an existing name, so a leftover is removed first. One can remain when the
  // spare is already in place: rename does nothing when both names are the same file.
  const auto link = stateFile.parent_path() / ".state-install";
  ::unlink(link.c_str());
  if (::link(spare.c_str(), link.c_str()) != 0 || ::rename(link.c_str(), stateFile.c_str()) != 0) {
    throw std::runtime_error("cannot put " + spare.string() + " in place");
  }
}

// An installed spare and the state file are one file under two names, so keeping new bytes in the
// slot in place rewrites the state file too.
void BenchHome::keep(std::uint32_t slot, std::string_view bytes) {
  keepStateFile(spare(slot), slot, bytes);
}

void BenchHome::install(std::uint32_t slot) { installStateFile(spare(slot), stateFile()); }

}  // namespace ov::bench
