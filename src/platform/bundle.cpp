/*
 * Asks the shared MainBundle on each call and caches nothing here.
 */
#include "platform/bundle.h"

#include "platform/service.h"

namespace ov::platform {

std::shared_ptr<const Bundle> mainBundle() { return shared<MainBundle>().get(); }

}  // namespace ov::platform
