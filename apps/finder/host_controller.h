// The host's side of the platform services, reported as JSON lines.
#pragma once

#include <optional>
#include <vector>

#include "platform/controller.h"
#include "platform/notifications.h"
#include "platform/workspace.h"

namespace ov::apps {

/// The controller of the stand-in host: every call becomes a line on
/// standard output; the selection is what the last menu message carried.
class HostController final : public platform::Controller {
 public:
  void setDirectoryURLs(const std::vector<platform::FileUrl>& urls) override;
  void setBadgeImage(const platform::Image& image, const std::string& label,
                     const std::string& id) override;
  void setBadgeIdentifier(const std::string& id, const platform::FileUrl& url) override;
  std::optional<std::vector<platform::FileUrl>> selectedItemURLs() override { return selection; }

  std::optional<std::vector<platform::FileUrl>> selection;
};

/// Reports each URL opened, then opens it with the platform's workspace.
class ReportingWorkspace final : public platform::Workspace {
 public:
  bool open(const std::string& url) override;
};

/// Reports each post, then posts on the platform's notification center.
class ReportingNotificationCenter final : public platform::NotificationCenter {
 public:
  void post(const std::string& name) override;
  void observe(const std::string& name, std::function<void()> handler) override;
};

}  // namespace ov::apps
