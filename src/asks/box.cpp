// The box: the folder of pending asks in the group container.
#include "asks/ask.h"
#include "state/account_path.h"
#include "state/ov.h"

namespace ov {

// Computed afresh from the container at each use, like every location in it.
std::string Ask::box() { return appendingComponent(OV::home(), "asks"); }

}  // namespace ov
