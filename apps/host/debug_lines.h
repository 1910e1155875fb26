// Whether the extension's debug lines are written (G_MESSAGES_DEBUG names
// its domain).  A line said for every file of a folder, or one whose text
// costs work to make, is made only then: a user who did not ask for the
// lines does not pay for them.
#pragma once

#include <glib.h>

namespace ov::host {

inline bool debugLines() {
  return !g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, G_LOG_DOMAIN);
}

}  // namespace ov::host
