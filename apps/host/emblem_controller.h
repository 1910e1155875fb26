// The controller of a file manager that draws badges as emblems.  File
// managers draw an item's emblems only while they ask an extension for that
// item's information, so a badge is remembered here, and a badge set at any
// other time makes the file manager ask again, later, from the main loop.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/controller.h"

namespace ov::host {

class EmblemController final : public platform::Controller {
 public:
  /// Makes the file manager ask for the item's information again.  It may
  /// find that it holds no such item; the item then asks when it is met.
  using AskAgain = std::function<void(const platform::FileUrl& url)>;

  /// Items asked again in one turn of the main loop; the rest wait for the
  /// next turns, so that input and drawing get the loop in between.  The
  /// file manager answers each ask at once, inside it: Nautilus 43 took
  /// 0.04-0.07 ms an item on a shared 2-core machine (0.18 at worst), so 64
  /// keep a turn near 3 ms and well under a frame when the machine is busy.
  /// All 2,000 items of a folder were asked for in about 200 ms, as with 256
  /// a turn; asked for all in one turn they held the loop 157-327 ms.
  static constexpr std::size_t kAsksPerTurn = 64;

  /// `badgeEmblem` is the emblem that stands for the bundle's "Badge"
  /// picture (installed into the icon theme under that name).
  /// With a `gap` (milliseconds), a turn that leaves items to ask for
  /// waits that long before the next, so that the file manager redraws
  /// what one turn changed before the next turn changes more.
  EmblemController(AskAgain askAgain, std::string badgeEmblem,
                   std::size_t asksPerTurn = kAsksPerTurn, unsigned gap = 0);
  ~EmblemController() override;
  EmblemController(const EmblemController&) = delete;
  EmblemController& operator=(const EmblemController&) = delete;

  /// File managers report every local folder they show: there are no
  /// roots to register.
  void setDirectoryURLs(const std::vector<platform::FileUrl>&) override {}
  /// Only the bundle's "Badge" has an emblem; the label has no place to show.
  void setBadgeImage(const platform::Image& image, const std::string& label,
                     const std::string& id) override;
  /// Remembers the badge.  Unless the item is the one being answered, the
  /// file manager is asked again for it from an idle callback: asking
  /// re-enters the extension at once, which must not happen inside the
  /// extension object's own call.  At most `asksPerTurn` items a turn.
  void setBadgeIdentifier(const std::string& id, const platform::FileUrl& url) override;
  std::optional<std::vector<platform::FileUrl>> selectedItemURLs() override { return selection; }

  /// Makes the file manager ask again for the item, from the main loop, as
  /// for an item whose badge changed: a folder shown again, whose emblems
  /// the file manager kept from before.
  void askLater(const platform::FileUrl& url);

  /// The emblem that the item carries now, or nothing.
  std::optional<std::string> emblem(const platform::FileUrl& url) const;

  /// While the file manager asks for this item's information (`url`,
  /// standardised, lives until `answering(nullptr)`), a badge set on it is
  /// drawn with the answer and needs no new request.
  void answering(const platform::FileUrl* url) { answering_ = url; }

  /// The items of the menu being built, while it is built.
  std::optional<std::vector<platform::FileUrl>> selection;

 private:
  static int askAgainLater(void* self);

  AskAgain askAgain_;
  std::string badgeEmblem_;
  std::size_t asksPerTurn_;
  unsigned gap_;
  std::unordered_map<std::string, std::string> emblems_;       // badge identifier -> emblem
  std::unordered_map<platform::FileUrl, std::string> badges_;  // standardised URL -> identifier
  const platform::FileUrl* answering_ = nullptr;
  // Items whose badge changed since the file manager asked, in the order
  // they changed, each once.
  std::deque<platform::FileUrl> stale_;
  std::unordered_set<platform::FileUrl> queued_;
  unsigned idle_ = 0;
};

}  // namespace ov::host
