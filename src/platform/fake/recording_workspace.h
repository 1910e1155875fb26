// A workspace that records the URLs it was asked to open.
#pragma once

#include <string>
#include <vector>

#include "platform/workspace.h"

namespace ov::platform::fake {

class RecordingWorkspace final : public Workspace {
 public:
  bool open(const std::string& url) override {
    opened.push_back(url);
    return answer;
  }

  std::vector<std::string> opened;
  bool answer = true;
};

}  // namespace ov::platform::fake
