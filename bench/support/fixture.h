// The set-up a benchmark works on, made once and kept across its
// repetitions.  Only one is kept at a time: a benchmark that needs another
// one drops the last, so that no more than one large account is in memory.
#pragma once

#include <memory>
#include <string>
#include <typeinfo>

namespace ov::bench {

namespace detail {
struct Slot {
  std::string key;
  std::shared_ptr<void> value;
};
inline Slot& slot() {
  static Slot kept;
  return kept;
}
}  // namespace detail

/// The fixture of type F made with `args`, under `key` (what tells two
/// fixtures of one type apart, such as the account's shape).
template <class F, class... Args>
F& fixture(const std::string& key, const Args&... args) {
  auto& slot = detail::slot();
  const std::string full = std::string(typeid(F).name()) + "/" + key;
  if (slot.key != full) {
    slot.value.reset();  // the old one goes before the new one is made
    slot.key.clear();
    slot.value = std::make_shared<F>(args...);
    slot.key = full;
  }
  return *static_cast<F*>(slot.value.get());
}

}  // namespace ov::bench
