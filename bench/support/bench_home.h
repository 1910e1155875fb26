// A home directory for benchmarks, with the group container and spare
// state files that can be put in place of state.json in an instant.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ov::bench {

/// Writes `bytes` as a spare state file, dated by `slot` (a second apart per
/// slot), so that every spare put in place looks like a new file.
void keepStateFile(const std::filesystem::path& spare, std::uint32_t slot, std::string_view bytes);
/// Puts a spare in place of `stateFile`, atomically (a hard link renamed
/// over it, so both must be on one file system), as the companion app's
/// atomic write would.
void installStateFile(const std::filesystem::path& spare, const std::filesystem::path& stateFile);

class BenchHome {
 public:
  BenchHome();   // a new directory under the temporary folder
  ~BenchHome();  // removes it
  BenchHome(const BenchHome&) = delete;
  BenchHome& operator=(const BenchHome&) = delete;

  /// Points HOME here.  Every benchmark calls it first, since several homes
  /// may exist at once and the core finds the container through HOME.
  void use() const;

  const std::filesystem::path& path() const { return root_; }
  std::filesystem::path container() const;
  /// The state file the extension reads.
  std::filesystem::path stateFile() const;

  /// Keeps `bytes` as the spare state file `slot`, with a modification time
  /// of its own, so that every slot put in place looks like a new file.
  void keep(std::uint32_t slot, std::string_view bytes);
  /// Puts spare `slot` in place of the state file, atomically (a hard link
  /// renamed over it), as the companion app's atomic write would.
  void install(std::uint32_t slot);

 private:
  std::filesystem::path spare(std::uint32_t slot) const;

  std::filesystem::path root_;
};

}  // namespace ov::bench
