// Without a host there is no file manager to talk to: calls go nowhere.
#include "platform/controller.h"
#include "platform/no_destructor.h"
#include "platform/service.h"

namespace ov::platform {
namespace {

class NoController final : public Controller {
 public:
  void setDirectoryURLs(const std::vector<FileUrl>&) override {}
  void setBadgeImage(const Image&, const std::string&, const std::string&) override {}
  void setBadgeIdentifier(const std::string&, const FileUrl&) override {}
  std::optional<std::vector<FileUrl>> selectedItemURLs() override { return std::nullopt; }
};

}  // namespace

template <>
Controller& platformDefault<Controller>() {
  static NoDestructor<NoController> controller;
  return *controller;
}

}  // namespace ov::platform
