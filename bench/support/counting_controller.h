// A controller that only counts the badge calls, so that a benchmark of the
// extension object measures the object and not the recording of its calls.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/controller.h"

namespace ov::bench {

class CountingController final : public platform::Controller {
 public:
  void setDirectoryURLs(const std::vector<platform::FileUrl>&) override {}
  void setBadgeImage(const platform::Image&, const std::string&, const std::string&) override {}
  void setBadgeIdentifier(const std::string& id, const platform::FileUrl&) override {
    ++(id.empty() ? off : on);
  }
  std::optional<std::vector<platform::FileUrl>> selectedItemURLs() override { return selection; }

  std::size_t on = 0;
  std::size_t off = 0;
  std::optional<std::vector<platform::FileUrl>> selection;
};

}  // namespace ov::bench
