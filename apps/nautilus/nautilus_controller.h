// The controller inside GNOME Files.  Nautilus draws emblems only while it
// asks an extension for an item's information, so a badge is remembered here
// and a badge set at any other time makes Nautilus ask again, later, from
// the main loop.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/controller.h"

namespace ov::apps {

class NautilusController final : public platform::Controller {
 public:
  ~NautilusController() override;

  /// Nautilus reports every local folder it shows: there are no roots to
  /// register.
  void setDirectoryURLs(const std::vector<platform::FileUrl>&) override {}
  /// Nautilus draws emblems by icon name: an identifier's image is the
  /// installed emblem of that name; the label has no place to show.
  void setBadgeImage(const platform::Image& image, const std::string& label,
                     const std::string& id) override;
  void setBadgeIdentifier(const std::string& id, const platform::FileUrl& url) override;
  std::optional<std::vector<platform::FileUrl>> selectedItemURLs() override { return selection; }

  /// The emblem that the item carries now, or nothing.
  std::optional<std::string> emblem(const platform::FileUrl& url) const;

  /// While Nautilus asks for this item's information, a badge set on it is
  /// drawn with the answer and needs no new request.
  void answering(std::optional<platform::FileUrl> url);

  /// Makes Nautilus ask again for an item's information, later, from the
  /// main loop: a folder shown again, whose emblems Nautilus kept.
  void askAgain(const platform::FileUrl& url);

  /// The items of the menu being asked for.
  std::optional<std::vector<platform::FileUrl>> selection;

 private:
  static int requestAgain(void* self);

  std::map<std::string, std::string> emblems_;       // badge identifier -> icon name
  std::map<platform::FileUrl, std::string> badges_;  // standardised URL -> identifier
  std::optional<platform::FileUrl> answering_;
  std::set<platform::FileUrl> stale_;  // items whose badge changed since Nautilus asked
  unsigned idle_ = 0;
};

}  // namespace ov::apps
