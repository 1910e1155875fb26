// GLib first: the extension's headers expect its types.
#include <glib-object.h>
extern "C" {
#include <nautilus-extension.h>
}

#include "nautilus/nautilus_controller.h"

#include <utility>

namespace ov::apps {

NautilusController::~NautilusController() {
  if (idle_) g_source_remove(idle_);
}

void NautilusController::setBadgeImage(const platform::Image& image, const std::string& label,
                                       const std::string& id) {
  // The bundle's "Badge" picture is installed into the icon theme as the
  // emblem "emblem-orvalune"; no other picture has an icon name.
  if (image.name != "Badge") return;
  emblems_[id] = "emblem-orvalune";
  g_debug("badge: \"%s\" is the emblem emblem-orvalune, labelled \"%s\"", id.c_str(),
          label.c_str());
}

void NautilusController::setBadgeIdentifier(const std::string& id, const platform::FileUrl& url) {
  auto key = url.standardized();
  if (id.empty()) {
    badges_.erase(key);
  } else {
    badges_[key] = id;
  }
  if (answering_ == key) return;
  // Nautilus answers a new request at once, inside the call that makes it,
  // and the answer reaches back into the extension object: the requests
  // wait for the main loop, when the object's call has returned.
  askAgain(key);
}

void NautilusController::askAgain(const platform::FileUrl& url) {
  stale_.insert(url.standardized());
  // Below redrawing: the window is drawn between two pieces.
  if (!idle_) {
    idle_ = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &NautilusController::requestAgain, this,
                            nullptr);
  }
}

std::optional<std::string> NautilusController::emblem(const platform::FileUrl& url) const {
  auto badge = badges_.find(url.standardized());
  if (badge == badges_.end()) return std::nullopt;
  auto emblem = emblems_.find(badge->second);
  if (emblem == emblems_.end()) return std::nullopt;
  return emblem->second;
}

void NautilusController::answering(std::optional<platform::FileUrl> url) {
  answering_ = url ? std::optional(url->standardized()) : std::nullopt;
}

int NautilusController::requestAgain(void* data) {
  auto& self = *static_cast<NautilusController*>(data);
  // Nautilus asks again for each item inside the call and updates its
  // view: thousands of items at once held its loop for a quarter second.
  // A few milliseconds' worth a turn keep the window answering.
  constexpr gint64 kTurnMicroseconds = 4000;
  const gint64 until = g_get_monotonic_time() + kTurnMicroseconds;
  while (!self.stale_.empty() && g_get_monotonic_time() < until) {
    const platform::FileUrl url = self.stale_.extract(self.stale_.begin()).value();
    // Only items that Nautilus holds now can show an emblem; one it meets
    // later asks for its information then.
    NautilusFileInfo* info = nautilus_file_info_lookup_for_uri(url.text().c_str());
    if (!info) continue;
    g_debug("badge: asking again for %s", url.text().c_str());
    nautilus_file_info_invalidate_extension_info(info);
    g_object_unref(info);
  }
  if (!self.stale_.empty()) return G_SOURCE_CONTINUE;
  self.idle_ = 0;
  return G_SOURCE_REMOVE;
}

}  // namespace ov::apps
