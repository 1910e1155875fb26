// A notification center that records posts and delivers on request.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/notifications.h"

namespace ov::platform::fake {

class RecordingNotificationCenter final : public NotificationCenter {
 public:
  void post(const std::string& name) override { posted.push_back(name); }

  void observe(const std::string& name, std::function<void()> handler) override {
    observers[name].push_back(std::move(handler));
  }

  /// Delivers a notification to this process's observers of the name.
  void deliver(const std::string& name) {
    for (auto& handler : observers[name]) handler();
  }

  std::vector<std::string> posted;
  std::map<std::string, std::vector<std::function<void()>>> observers;
};

}  // namespace ov::platform::fake
