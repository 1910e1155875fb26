// Process-wide platform services and how a host or a test replaces them.
#pragma once

#include <utility>

namespace ov::platform {

/// The default instance of service T for this platform.  Defined once per
/// service by the platform library; it lives until the process ends.
template <class T>
T& platformDefault();

/// The service T as the process uses it now: what a host or test installed,
/// else the platform default.  Callers fetch it at each use and never keep it,
/// so an installation takes effect at once.
template <class T>
class Shared {
 public:
  static T& get() {
    T* installed = slot();
    return installed ? *installed : platformDefault<T>();
  }

 private:
  template <class>
  friend class Installed;
  static T*& slot() {
    static T* installed = nullptr;
    return installed;
  }
};

/// Installs an instance of T for as long as this object lives, then restores
/// whatever was installed before.  Install and restore on the main thread.
template <class T>
class Installed {
 public:
  explicit Installed(T& service) : previous_(std::exchange(Shared<T>::slot(), &service)) {}
  ~Installed() { Shared<T>::slot() = previous_; }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

 private:
  T* previous_;
};

template <class T>
T& shared() {
  return Shared<T>::get();
}

}  // namespace ov::platform
