// A bundle that is a folder of resources on disk.
#pragma once

#include <string>
#include <vector>

#include "platform/bundle.h"

namespace ov::platform {

/// A folder of resources: images as "<name>.png", localisations as
/// "<name>.lproj" folders holding "Localizable.strings".  Read through the
/// process's FileSystem; tables are read once and kept.
class DirectoryBundle final : public Bundle {
 public:
  /// A main bundle on `root`, for a user who prefers `languages`, best first
  /// (names such as "de_DE", "pt-BR" or "fr").
  DirectoryBundle(std::string root, std::vector<std::string> languages);

  std::vector<std::string> preferredLocalizations() const override;
  std::optional<std::string> pathForResource(std::string_view name,
                                             std::string_view type) const override;
  std::shared_ptr<const Bundle> open(const std::string& path) const override;
  std::optional<Image> image(std::string_view name) const override;
  std::string localized(std::string_view key, std::string_view comment) const override;

 private:
  struct LocalizationFolder {};
  DirectoryBundle(std::string root, LocalizationFolder);

  // The table that lookups use: the folder's own for a bundle opened on a
  // localisation, else the one of the preferred localisation.
  std::optional<std::string> tablePath() const;

  std::string root_;
  std::vector<std::string> languages_;
  bool localizationFolder_ = false;
};

}  // namespace ov::platform
