// Pickup on the receiving side: the fresh ask that a run URL names, taken out
// of the box.
#include <algorithm>

#include "asks/ask.h"
#include "platform/clock.h"
#include "platform/date.h"
#include "platform/files.h"
#include "platform/service.h"
#include "platform/url.h"
#include "platform/uuid.h"
#include "state/account_path.h"

namespace ov {
namespace {

// An ask older than this was never fetched in time and is discarded.
constexpr double kFreshSeconds = 120;

// Far above any real ask (one for 10,000 selected files is about 2 MB).
constexpr std::size_t kAskFileLimit = std::size_t{64} << 20;

// The value of the first "id" item, whatever the scheme and host; empty when
// there is none or it has no value.
std::string idOf(std::string_view runUrl) {
  const auto parts = platform::url::parse(runUrl);
  if (!parts || !parts->query) return "";
  const auto items = platform::url::queryItems(*parts->query);
  if (!items) return "";
  const auto found = std::find_if(items->begin(), items->end(),
                                  [](const platform::url::QueryItem& i) { return i.name == "id"; });
  return found == items->end() ? "" : found->value.value_or("");
}

std::optional<Ask> readFresh(platform::FileSystem& files, const std::string& path) {
  const auto attributes = files.attributes(path);
  if (!attributes || !attributes->modified) return std::nullopt;
  // A date in the future gives a negative age, which counts as fresh.
  const double age =
      platform::secondsBetween(*attributes->modified, platform::shared<platform::Clock>().now());
  if (age >= kFreshSeconds) return std::nullopt;
  // Only a regular file of the box counts, read without following a link,
  // without blocking and within the limit: a link, a FIFO or a device put in
  // the box would otherwise stall or exhaust the reader before the item
  // could be removed, and again at every pickup of the id.
  const auto text = files.readRegular(path, kAskFileLimit, platform::Links::refuse);
  if (!text) return std::nullopt;
  // The text is read whole and untrimmed.  `read` takes only a strict URL,
  // which is ASCII: a text that is not UTF-8, or holds a line end or a raw
  // space, is no URL and gives nothing.
  return Ask::read(*text);
}

}  // namespace

std::optional<Ask> Ask::take(std::string_view runUrl) {
  // Only a UUID text may name a file: anything else, such as a path with
  // "..", never reaches the file system.
  const std::string id = idOf(runUrl);
  if (!platform::isUuid(id)) return std::nullopt;
  auto& files = platform::shared<platform::FileSystem>();
  // The id as received, not brought into canonical form.
  const std::string path = appendingComponent(box(), id);
  std::optional<Ask> ask = readFresh(files, path);
  // Whatever was found, the file goes: a stale or broken ask is discarded on
  // its first pickup.  A failed removal has no one to be reported to.
  files.remove(path);
  return ask;
}

}  // namespace ov
