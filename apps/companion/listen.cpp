// listen: one JSON line per change or look notification.
#include <gio/gio.h>

#include "common/output.h"
#include "companion/commands.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/notifications.h"
#include "platform/service.h"
#include "state/ov.h"

namespace ov::companion {
namespace {

using platform::json::Writer;

void reportChanged() {
  Writer w;
  w.beginObject();
  w.key("notification");
  w.string("changed");
  w.endObject();
  apps::emit(w);
}

// The look notification carries nothing: the folders are in looking.json,
// written before it was posted.  A list that cannot be read shows as null.
void reportLook() {
  Writer w;
  w.beginObject();
  w.key("notification");
  w.string("look");
  w.key("looking");
  std::vector<std::string> paths;
  bool ok = false;
  if (auto bytes = platform::shared<platform::FileSystem>().read(OV::looking())) {
    platform::json::Document document;
    if (auto root = document.parse(*bytes)) {
      ok = root->forEach([&](const platform::json::Value& item) {
        auto text = item.string();
        if (text) paths.emplace_back(*text);
        return text.has_value();
      });
    }
  }
  if (ok) {
    w.beginArray();
    for (const auto& path : paths) w.string(path);
    w.endArray();
  } else {
    w.null();
  }
  w.endObject();
  apps::emit(w);
}

}  // namespace

int listen(const std::vector<std::string>&) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  auto& center = platform::shared<platform::NotificationCenter>();
  center.observe(std::string(OV::changed()), reportChanged);
  center.observe(std::string(OV::look()), reportLook);
  // Both subscriptions are in place at the bus: a post from now on arrives.
  std::printf("{\"event\":\"ready\"}\n");
  std::fflush(stdout);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}

}  // namespace ov::companion
