// Distributed notifications: named signals without data between the
// processes of the user's session.
#pragma once

#include <functional>
#include <string>

namespace ov::platform {

class NotificationCenter {
 public:
  virtual ~NotificationCenter() = default;

  /// Posts the notification to every process that observes the name, at
  /// once and without waiting for any receiver.
  virtual void post(const std::string& name) = 0;

  /// Calls `handler` on the main thread for every notification of that name,
  /// from any process, until the process ends.
  virtual void observe(const std::string& name, std::function<void()> handler) = 0;
};

}  // namespace ov::platform
