#include "host/emblem_controller.h"

#include <glib.h>

#include <cstdint>
#include <utility>

namespace ov::host {

EmblemController::EmblemController(AskAgain askAgain, std::string badgeEmblem,
                                   std::size_t asksPerTurn, unsigned gap)
    : askAgain_(std::move(askAgain)),
      badgeEmblem_(std::move(badgeEmblem)),
      asksPerTurn_(asksPerTurn > 0 ? asksPerTurn : 1),
      gap_(gap) {}

EmblemController::~EmblemController() {
  // The idle source holds a bare `this`, so it must not outlive the object.
  if (idle_) g_source_remove(idle_);
}

void EmblemController::setBadgeImage(const platform::Image& image, const std::string& label,
                                     const std::string& id) {
  // The bundle's "Badge" picture is installed into the icon theme as the
  // emblem; no other picture has an icon name.
  if (image.name != "Badge") return;
  emblems_[id] = badgeEmblem_;
  g_debug("badge: \"%s\" is the emblem %s, labelled \"%s\"", id.c_str(), badgeEmblem_.c_str(),
          label.c_str());
}

void EmblemController::setBadgeIdentifier(const std::string& id, const platform::FileUrl& url) {
  // A file manager answers thousands of these while it lays a folder out:
  // the URL is copied only for a badge not known yet.
  std::optional<platform::FileUrl> made;
  const platform::FileUrl& key = url.standardized(made);
  if (id.empty()) {
    badges_.erase(key);
  } else if (auto known = badges_.find(key); known != badges_.end()) {
    if (known->second != id) known->second = id;
  } else {
    badges_.emplace(key, id);
  }
  if (answering_ && *answering_ == key) return;
  askLater(key);
}

void EmblemController::askLater(const platform::FileUrl& url) {
  auto key = url.standardized();
  if (queued_.insert(key).second) stale_.push_back(std::move(key));
  if (!idle_) idle_ = g_idle_add(&EmblemController::askAgainLater, this);
}

std::optional<std::string> EmblemController::emblem(const platform::FileUrl& url) const {
  std::optional<platform::FileUrl> made;
  auto badge = badges_.find(url.standardized(made));
  if (badge == badges_.end()) return std::nullopt;
  auto emblem = emblems_.find(badge->second);
  if (emblem == emblems_.end()) return std::nullopt;
  return emblem->second;
}

int EmblemController::askAgainLater(void* data) {
  auto& self = *static_cast<EmblemController*>(data);
  const std::int64_t started = g_get_monotonic_time();
  // Each item leaves the queue before it is asked for: the answer comes
  // back into the extension, which may queue other items meanwhile.
  std::size_t asked = 0;
  for (; asked < self.asksPerTurn_ && !self.stale_.empty(); ++asked) {
    platform::FileUrl url = std::move(self.stale_.front());
    self.stale_.pop_front();
    self.queued_.erase(url);
    self.askAgain_(url);
  }
  g_debug("badge: asked again for %zu items in %.2f ms, %zu left", asked,
          static_cast<double>(g_get_monotonic_time() - started) / 1000, self.stale_.size());
  if (self.stale_.empty()) {
    self.idle_ = 0;
    return G_SOURCE_REMOVE;
  }
  if (self.gap_ == 0) return G_SOURCE_CONTINUE;
  self.idle_ = g_timeout_add(self.gap_, &EmblemController::askAgainLater, &self);
  return G_SOURCE_REMOVE;
}

}  // namespace ov::host
