// A main bundle on a folder of the test's choosing.
#pragma once

#include <string>
#include <vector>

#include "platform/bundle.h"
#include "platform/directory_bundle.h"

namespace ov::platform::fake {

class FolderMainBundle final : public MainBundle {
 public:
  FolderMainBundle(std::string root, std::vector<std::string> languages)
      : root_(std::move(root)), languages_(std::move(languages)) {}

  std::shared_ptr<const Bundle> get() override {
    return std::make_shared<DirectoryBundle>(root_, languages_);
  }

 private:
  std::string root_;
  std::vector<std::string> languages_;
};

}  // namespace ov::platform::fake
