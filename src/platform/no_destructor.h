// A process-wide object that is made on first use and never destroyed.
#pragma once

#include <new>
#include <utility>

namespace ov::platform {

/// Holds a T whose destructor never runs.  For the function-local statics
/// that the background worker may use: such a static is often first made on
/// the worker, after the worker's own thread object, so the exit of the
/// process would destroy it first, while the worker may still be inside it
/// (a file manager quits whenever the user says so).  Never destroyed, it
/// outlives every thread; what it holds is reclaimed with the process.
template <class T>
class NoDestructor {
 public:
  template <class... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;

  T& operator*() { return *get(); }
  const T& operator*() const { return *get(); }
  T* operator->() { return get(); }
  const T* operator->() const { return get(); }
  T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* get() const { return std::launder(reinterpret_cast<const T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace ov::platform
