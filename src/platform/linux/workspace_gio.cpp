// Opening URLs with the user's default handler of their scheme, via GIO.
#include <gio/gio.h>

#include "platform/no_destructor.h"
#include "platform/service.h"
#include "platform/workspace.h"

namespace ov::platform {
namespace {

class GioWorkspace final : public Workspace {
 public:
  bool open(const std::string& url) override {
    if (url.find('\0') != std::string::npos) return false;
    // The handler is started directly from its desktop entry, never
    // through a shell, and without a launch context: there is no display
    // to take the focus.
    GError* error = nullptr;
    const gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    if (error) g_error_free(error);
    return ok;
  }
};

}  // namespace

template <>
Workspace& platformDefault<Workspace>() {
  static NoDestructor<GioWorkspace> workspace;
  return *workspace;
}

}  // namespace ov::platform
