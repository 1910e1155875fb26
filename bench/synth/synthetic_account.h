// Synthetic accounts: state.json texts of chosen sizes with the variety of
// real ones, the same bytes on every machine and every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::synth {

/// What an account holds before any save (variant 0).
struct Shape {
  std::string name;
  std::size_t songs = 0;
  std::size_t uploads = 0;
  std::size_t folders = 0;
  /// Final folders; the first few are among the deepest folders.
  std::size_t finals = 0;
  /// Songs named after the selected file's title on top of those the usual
  /// spread gives it: the account where thousands share one base name.
  std::size_t sharedBase = 0;
  /// The local folders a host shows, and the share of uploads whose files
  /// lie in them.
  std::size_t shown = 50;
  double shownShare = 0.1;

  /// "tiny" (20 uploads), "small", "medium", "large" (50,000 songs, 200,000
  /// uploads, 5,000 folders) or "xlarge" (200,000 songs, 200,000 uploads,
  /// 20,000 folders), optionally with "-finals" (a tenth of the folders
  /// final) or "-samebase" (a twentieth of the songs share one base name).
  static std::optional<Shape> named(std::string_view name);
  /// The names `named` knows without a suffix.
  static const std::vector<std::string>& sizes();
};

/// One generated account.  Every name, number and choice follows from the
/// shape and a fixed seed; entries are drawn independently of one another,
/// so a variant re-draws only what its saves changed.
class Account {
 public:
  explicit Account(Shape shape);
  ~Account();
  Account(Account&&) noexcept;
  Account& operator=(Account&&) noexcept;

  const Shape& shape() const;

  /// The state file after `variant` saves of the companion app.  Each save
  /// marks a different one in a hundred uploads stale, appends a few
  /// uploads (in shown folders), songs and one folder, and bumps a
  /// top-level revision: between two variants most of the state stays.
  std::string json(std::uint32_t variant = 0) const;

  /// The local folders a host shows, as paths ending in "/".
  const std::vector<std::string>& shownFolders() const;

  /// A local audio file that is on the service in every variant, lies in
  /// the first shown folder, and whose base name other songs share: the
  /// file a menu is opened for and a badge is asked for.
  const std::string& selectedFile() const;

 private:
  struct Plan;
  std::unique_ptr<Plan> plan_;
};

}  // namespace ov::synth
