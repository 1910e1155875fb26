// Delivery: the ask goes into the box as a file, and the run URL wakes the
// companion app to fetch it.
#include "asks/ask.h"
#include "platform/files.h"
#include "platform/service.h"
#include "platform/uuid.h"
#include "platform/workspace.h"
#include "state/account_path.h"
#include "state/ov.h"

namespace ov {

void Ask::send() const {
  auto& files = platform::shared<platform::FileSystem>();
  // A new random id per ask, so two sends never share a file.
  const std::string id = platform::newUuid();
  const std::string folder = box();
  // A box that cannot be made shows as a failed write below.
  files.createDirectories(folder);
  // The box must be a folder of the container itself: through a link, the
  // ask would land wherever the link points and still be announced.
  const auto attributes = files.attributes(folder);
  if (!attributes || !attributes->directory) return;
  // Atomic, so the companion app sees no ask file or the whole of it; the
  // URL text is ASCII, hence UTF-8, and carries no line end.
  if (!files.writeAtomically(appendingComponent(folder, id), url())) return;
  // Only the id travels in the run URL; the ask itself stays in the file.
  platform::shared<platform::Workspace>().open(std::string(OV::scheme) + "://run?id=" + id);
}

}  // namespace ov
