// A bundle that is a folder of resources on disk.
#pragma once

#include <string>
#include <vector>

#include "platform/bundle.h"

namespace ov::platform {

/// A folder of resources: images as "<name>.png", localisations as
/// "<name>.lproj" folders holding "Localizable.strings" and, for counted
/// texts in languages with several plural forms, "Localizable.stringsdict".
/// Read through the process's FileSystem; tables are read once and kept.
/// A translation whose format arguments differ from its key's is dropped
/// as it is read: its key shows instead.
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
  std::string localized(std::string_view key, std::string_view comment,
                        std::int64_t count) const override;

 private:
  struct LocalizationFolder {};
  DirectoryBundle(std::string root, LocalizationFolder);

  // The localisation folder whose tables lookups use: the bundle's own for
  // a bundle opened on one, else the one of the preferred localisation.
  std::optional<std::string> folderPath() const;
  // The translation of `key` in the strings table of `folder`, or the key.
  std::string lookUp(const std::optional<std::string>& folder, std::string_view key) const;

  std::string root_;
  std::vector<std::string> languages_;
  bool localizationFolder_ = false;
};

}  // namespace ov::platform
