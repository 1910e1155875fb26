// A controller that records every call as a line of text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/controller.h"

namespace ov::platform::fake {

// Turns each call that sends something to the host into one line in `calls`, so a test can compare
// the whole sequence, order included.
class RecordingController final : public Controller {
 public:
  void setDirectoryURLs(const std::vector<FileUrl>& urls) override {
    std::string line = "directories";
    for (const auto& url : urls) line += " " + url.text();
    calls.push_back(line);
  }
  void setBadgeImage(const Image& image, const std::string& label, const std::string& id) override {
    calls.push_back("image " + image.name + " '" + label + "' " + id);
  }
  void setBadgeIdentifier(const std::string& id, const FileUrl& url) override {
    calls.push_back("badge '" + id + "' " + url.text());
  }
  std::optional<std::vector<FileUrl>> selectedItemURLs() override { return selection; }

  std::vector<std::string> calls;
  std::optional<std::vector<FileUrl>> selection;
};

}  // namespace ov::platform::fake
