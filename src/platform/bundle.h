// Bundles: folders of resources with localisation folders inside.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image.h"

namespace ov::platform {

/// A bundle of resources.  Localisations are folders named "<name>.lproj"
/// that hold the string table "Localizable.strings".
class Bundle {
 public:
  virtual ~Bundle() = default;

  /// The names of the bundle's localisations that the user prefers, best
  /// first; may be empty.  The first is the one the bundle's lookups use.
  virtual std::vector<std::string> preferredLocalizations() const = 0;

  /// The resource "<name>.<type>" of the bundle, or nothing.
  virtual std::optional<std::string> pathForResource(std::string_view name,
                                                     std::string_view type) const = 0;

  /// A bundle opened on a folder, whose lookups use that folder's own table;
  /// nothing when the folder cannot be opened.
  virtual std::shared_ptr<const Bundle> open(const std::string& path) const = 0;

  /// The image resource of that name, or nothing.
  virtual std::optional<Image> image(std::string_view name) const = 0;

  /// The translation of `key` in the bundle's default table; the key itself
  /// when the table has no entry.  `comment` is the translator's note: it
  /// travels with the lookup and never changes the result.
  virtual std::string localized(std::string_view key, std::string_view comment = {}) const = 0;

  /// The format of a counted text for `count`: the plural form that the
  /// table's language uses for that count where the bundle has forms for
  /// `key`, else the translation of `key` or the key itself, as above.
  /// The count is not put in: the result is still a format.
  virtual std::string localized(std::string_view key, std::string_view comment,
                                std::int64_t count) const {
    (void)count;
    return localized(key, comment);
  }
};

/// Where the process's own bundle comes from.
class MainBundle {
 public:
  virtual ~MainBundle() = default;
  virtual std::shared_ptr<const Bundle> get() = 0;
};

/// The main bundle on a resources folder that the host names, for the user's
/// languages as the platform reports them.  The default main bundle looks
/// beside the running program; a module loaded into another program (a file
/// manager's extension) finds that program there, so it installs one of
/// these on the folder it was installed with.
class ResourcesMainBundle final : public MainBundle {
 public:
  explicit ResourcesMainBundle(std::string folder) : folder_(std::move(folder)) {}
  std::shared_ptr<const Bundle> get() override;

 private:
  std::string folder_;
};

/// The main bundle, fetched at each use.
std::shared_ptr<const Bundle> mainBundle();

}  // namespace ov::platform
