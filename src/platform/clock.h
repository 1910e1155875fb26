// The current time, behind an interface so that tests can set it.
#pragma once

#include "platform/date.h"

namespace ov::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date now() = 0;
};

}  // namespace ov::platform
