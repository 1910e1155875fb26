// Data derived from a state that may itself ask the state questions.
#pragma once

#include <mutex>
#include <optional>

#include "state/shared_state.h"

namespace ov::Menus {

/// T built from the state once, on first use, and kept for the state's
/// life, like `SharedState::derived`.  The state builds its derived data
/// under a lock that is not reentrant, so T's constructor could not ask
/// questions that use derived data themselves (such as `underFinal`); here
/// the slot is derived and T is built outside that lock.  Safe from any
/// thread.
template <class T>
const T& derivedOutsideLock(const SharedState& state) {
  struct Slot {
    explicit Slot(const SharedState&) {}
    mutable std::once_flag once;
    mutable std::optional<T> value;
  };
  const Slot& slot = state.derived<Slot>();
  std::call_once(slot.once, [&] { slot.value.emplace(state); });
  return *slot.value;
}

}  // namespace ov::Menus
