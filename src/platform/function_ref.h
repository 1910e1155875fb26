// A reference to a callable that neither owns nor copies it.
#pragma once

#include <type_traits>
#include <utility>

namespace ov::platform {

template <class Signature>
class FunctionRef;

/// Passes a lambda to a function that calls it before returning, at the cost
/// of one indirect call and without the allocation a std::function may need.
/// The callable must outlive the call it is passed to.
template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
  FunctionRef(F&& callable) noexcept  // NOLINT: made from any callable, like std::function
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        call_([](void* object, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

}  // namespace ov::platform
